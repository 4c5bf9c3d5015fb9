// Image buttons on the recording backend. Each test places its button in a panel 216
// wide at (0, 100), so the button is at (8, 100) and 200 wide.
#include <memory>
#include <string>
#include <vector>

#include "support/gui_fixture.h"

namespace {

// Draws the image button and the image toggle in a narrow panel, then checks the recorded calls,
// the return values and the layout cursor. InNarrowPanel runs inside a frame body, where it swaps
// the fixture's panel for its own; the checks read the recording once Frame returns. The placement
// and degenerate tables are run against both widgets with the same expectations, so the two must
// keep the same geometry. The remaining tests cover face colours, click blocking and icons inside
// a modal.
constexpr int kX = 8, kY = 100, kW = 200;

std::shared_ptr<TImage> ImageOfSize(int width, int height) {
  auto image = std::make_shared<TImage>();
  image->width = width;
  image->height = height;
  return image;
}

class ImageButtonsTest : public GuiFixture {
 protected:
  // The widget comes out 16 narrower than panelWidth, 8 on either side: the default 216 gives kW =
  // 200, and 20 leaves a button 4 wide.
  void InNarrowPanel(const std::function<void()>& widget, int panelWidth = kW + 16) {
    GuiSetPanel(0, kY, panelWidth);
    widget();
  }
};

struct PlacementCase {
  const char* name;
  // 0 is left, 1 middle, 2 right. Code 1 centres icon and label as one group: the icon starts at
  // (196 - (40 + 16)) / 2 = 70 and the label at 70 + 40 + 4 = 114. The other codes centre the
  // label by itself, at (200 - 16) / 2 = 92.
  int placement;
  const char* label;
  float iconX;   // offset from the button's left edge; < 0: no icon
  float labelX;  // offset from the button's left edge; < 0: no label drawn
};

class ImagePlacementTest : public ImageButtonsTest, public ::testing::WithParamInterface<PlacementCase> {};

// A 32 x 16 icon in a 200 x 24 button: scale min(196 / 32, 20 / 16) = 1.25, so the
// icon is 40 x 20 at y + 2. "Ok" is 16 wide; centred over the button it starts at 92.
INSTANTIATE_TEST_SUITE_P(
    Codes, ImagePlacementTest,
    ::testing::Values(PlacementCase{"Left", 0, "", 6, -1}, PlacementCase{"Right", 2, "", 154, -1},
                      PlacementCase{"Middle", 1, "", 80, -1}, PlacementCase{"MiddleWithLabel", 1, "Ok", 70, 114},
                      PlacementCase{"LeftLabelCentredOverAll", 0, "Ok", 6, 92},
                      PlacementCase{"RightLabelCentredOverAll", 2, "Ok", 154, 92},
                      PlacementCase{"UnknownCodeDrawsOnlyTheLabel", 3, "Ok", -1, 92}),
    [](const auto& info) { return std::string(info.param.name); });

void ExpectIconAndLabel(const TRecordingBackend& recorder, const PlacementCase& c) {
  const std::vector<TDrawCall> icons = recorder.Of(TDrawOp::ImageRect);
  if (c.iconX < 0) {
    EXPECT_TRUE(icons.empty());
  } else {
    // The count is asserted first, since icons[0] below needs an element.
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].x, kX + c.iconX);
    EXPECT_EQ(icons[0].y, kY + 2.0f);
    EXPECT_EQ(icons[0].w, 40.0f);
    EXPECT_EQ(icons[0].h, 20.0f);
    EXPECT_EQ(icons[0].frame, 0);
    // Channels that end at 255 add up to 765 only when all three are full, so one sum shows that
    // the icon is drawn untinted.
    EXPECT_EQ(icons[0].state.r + icons[0].state.g + icons[0].state.b, 3 * 255);
  }
  const TDrawCall* text = FindText(recorder, c.label);
  if (c.labelX < 0) {
    EXPECT_TRUE(recorder.Of(TDrawOp::Text).empty());
  } else {
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->x, kX + c.labelX);
    EXPECT_EQ(text->y, kY + 4.0f);
    EXPECT_EQ(text->state.r, 220);
  }
}

TEST_P(ImagePlacementTest, ImageButtonPlacesIconAndLabel) {
  const PlacementCase c = GetParam();
  const auto image = ImageOfSize(32, 16);
  Frame(500, 700, 0, [&] { InNarrowPanel([&] { GuiImageButton(image, 24, c.label, c.placement, 0, 1); }); });
  ExpectIconAndLabel(recorder, c);
}

TEST_P(ImagePlacementTest, ImageTogglePlacesIconAndLabel) {
  const PlacementCase c = GetParam();
  const auto image = ImageOfSize(32, 16);
  int state = 0;
  Frame(500, 700, 0, [&] { InNarrowPanel([&] { GuiImageToggle(image, state, 24, c.label, c.placement, 1); }); });
  ExpectIconAndLabel(recorder, c);
}

// height is what the caller passes and drawnHeight what must result, so 0 and -10 both pair with
// 24. For the button 4 wide, the label starts at (0 - 16) / 2 + 0 + 4 = -4, left of the button
// itself.
struct DegenerateCase {
  const char* name;
  std::shared_ptr<TImage> image;
  int height;
  int panelWidth;
  float drawnHeight;  // the button's height as drawn and advanced
  bool icon;
  float labelX;  // where "Go" starts, from the button's left edge
};

class ImageDegenerateTest : public ImageButtonsTest, public ::testing::WithParamInterface<DegenerateCase> {};

// No icon when there is nothing to fit or no room for it; a height of 0 or less gets
// the widget height, in which the icon fits as usual. Without a picture "Go" (16 wide)
// is centred; with one, it starts at ((w - 4) - (16 + dw)) / 2 + dw + 4 even when the
// fitted width dw is 0 (height 4, width 4) or below (height 3: scale -1 / 16, dw -2).
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageDegenerateTest,
    ::testing::Values(DegenerateCase{"ZeroWidthImage", ImageOfSize(0, 16), 24, kW + 16, 24, false, 92},
                      DegenerateCase{"ZeroHeightImage", ImageOfSize(32, 0), 24, kW + 16, 24, false, 92},
                      DegenerateCase{"NoImage", nullptr, 24, kW + 16, 24, false, 92},
                      DegenerateCase{"ZeroHeight", ImageOfSize(32, 16), 0, kW + 16, 24, true, 114},
                      DegenerateCase{"NegativeHeight", ImageOfSize(32, 16), -10, kW + 16, 24, true, 114},
                      DegenerateCase{"FourHigh", ImageOfSize(32, 16), 4, kW + 16, 4, false, 94},
                      DegenerateCase{"ThreeHigh", ImageOfSize(32, 16), 3, kW + 16, 3, false, 93},
                      DegenerateCase{"TooNarrowForAnIcon", ImageOfSize(32, 16), 24, 20, 24, false, -4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ImageDegenerateTest, NoCrashAndNoBogusIcon) {
  const DegenerateCase& c = GetParam();
  int state = 0;
  // Pass 0 runs the button and pass 1 the toggle. The exact icon count on the second pass relies
  // on Frame starting a fresh recording.
  for (int toggle = 0; toggle < 2; ++toggle) {
    int cursorAfter = 0;
    Frame(500, 700, 0, [&] {
      InNarrowPanel(
          [&] {
            if (toggle) {
              GuiImageToggle(c.image, state, c.height, "Go", 1, 1);
            } else {
              GuiImageButton(c.image, c.height, "Go", 1, 0, 1);
            }
            cursorAfter = gui.cursorY;
          },
          c.panelWidth);
    });
    const std::vector<TDrawCall> icons = recorder.Of(TDrawOp::ImageRect);
    ASSERT_EQ(icons.size(), c.icon ? 1u : 0u) << toggle;
    for (const TDrawCall& icon : icons) {
      EXPECT_GT(icon.w, 0.0f);
      EXPECT_GT(icon.h, 0.0f);
      EXPECT_LE(icon.h, c.drawnHeight - 4);
    }
    EXPECT_NE(FindRect(recorder, kX, kY, c.panelWidth - 16, c.drawnHeight), nullptr) << toggle;
    EXPECT_EQ(cursorAfter, kY + c.drawnHeight + 4) << toggle;
    const TDrawCall* label = FindText(recorder, "Go");
    ASSERT_NE(label, nullptr) << toggle;
    EXPECT_EQ(label->x, kX + c.labelX) << toggle;
    // The cast makes this integer division, which cuts toward zero: 3 high gives (3 - 16) / 2 =
    // -6, where floats would give -6.5.
    EXPECT_EQ(label->y, kY + (static_cast<int>(c.drawnHeight) - 16) / 2) << toggle;
  }
}

// mouseY decides hover: 700 is below the button, kY + 5 = 105 is inside it.
struct FaceCase {
  int useSecondary;
  int mouseY;
  int r, g, b;
};

class ImageButtonFaceTest : public ImageButtonsTest, public ::testing::WithParamInterface<FaceCase> {};

INSTANTIATE_TEST_SUITE_P(Colours, ImageButtonFaceTest,
                         ::testing::Values(FaceCase{0, 700, 55, 95, 125}, FaceCase{0, kY + 5, 76, 114, 143},
                                           FaceCase{1, 700, 55, 55, 61}, FaceCase{1, kY + 5, 80, 80, 90}));

TEST_P(ImageButtonFaceTest, FaceFollowsStyleAndHover) {
  const FaceCase c = GetParam();
  Frame(50, c.mouseY, 0,
        [&] { InNarrowPanel([&] { GuiImageButton(ImageOfSize(32, 16), 24, "", 0, c.useSecondary, 1); }); });
  const TDrawCall* face = FindRect(recorder, kX, kY, kW, 24);
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(IsRect(*face, kX, kY, kW, 24, c.r, c.g, c.b));
}

TEST_F(ImageButtonsTest, BlockedClicks) {
  int clicked = -1;
  int toggled = -1;
  int state = 0;
  auto body = [&](int blocking, int insideModal) {
    // The flags are captured by value because the outer call's parameters are gone by the time
    // Click runs this body; the results still go to the test's own variables.
    return [&, blocking, insideModal] {
      gui.popupBlocking = blocking;
      gui.insideModal = insideModal;
      GuiSetPanel(0, kY, kW + 16);
      clicked = GuiImageButton(nullptr, 24, "B", 0, 0, 1);
      toggled = GuiImageToggle(nullptr, state, 24, "T", 0, 1);
    };
  };
  Click(50, kY + 5, body(1, 0));
  EXPECT_EQ(clicked, 0);
  // The toggle is the second widget, 24 + 4 below the button, so it starts at y 128 and the click
  // lands at 133.
  Click(50, kY + 28 + 5, body(1, 0));
  // A blocked toggle still reports the click; what the block holds back is the change of state.
  EXPECT_EQ(toggled, 1);
  EXPECT_EQ(state, 0);
  // insideModal lifts the block, so that a modal's own widgets go on working while the rest are
  // held off.
  Click(50, kY + 5, body(1, 1));
  EXPECT_EQ(clicked, 1);
  Click(50, kY + 28 + 5, body(1, 1));
  EXPECT_EQ(state, 1);
}

TEST_F(ImageButtonsTest, IconIsRecordedInsideAModal) {
  const auto image = ImageOfSize(32, 16);
  Frame(500, 700, 0, [&] {
    GuiModalBegin("Icons", 216, 100);
    GuiImageButton(image, 24, "", 0, 0, 1);
    ASSERT_TRUE(gui.modalDrawQueue.has_value());
    bool recorded = false;
    for (const TDrawCmd& cmd : *gui.modalDrawQueue) recorded |= cmd.fn == TDrawCmd::kDrawImageRect && cmd.image == image;
    EXPECT_TRUE(recorded);
    // Between begin and end the backend must have seen no icon, or the picture would end up under
    // the dim layer.
    EXPECT_TRUE(recorder.Of(TDrawOp::ImageRect).empty());
    GuiModalEnd();
  });
  EXPECT_EQ(recorder.Of(TDrawOp::ImageRect).size(), 1u);  // replayed by GuiEnd
}

}  // namespace
