// Colour, toggle and bevel buttons on the recording backend. The fixture's panel puts
// the first plain widget at (8, 24), 1008 wide.
#include <string>
#include <vector>

#include "support/gui_fixture.h"

namespace {

// Drives immediate-mode buttons with a simulated mouse and inspects the recorded drawing calls,
// return values and caller-owned state. Most tests pass a lambda to Frame or Click, which run it
// with the mouse placed, and then search the recorder for rectangles and text at positions derived
// from the panel. Blocking flags are set inside the lambda, just before the widget reads them. The
// bevel button is different: it takes explicit coordinates and is checked call by call.
constexpr int kX = 8, kY = 24, kW = 1008;
// kInside is passed as the mouse x, 100 being within 8 to 1016, and kOutside as the mouse y, far
// below a widget that ends at 48.
constexpr int kInside = 100, kOutside = 600;  // mouse y over / below the first widget

using ButtonsTest = GuiFixture;

struct ColorCase {
  int r, g, b;
  int mouseY;
  int drawnR, drawnG, drawnB;
};

class ColorButtonColourTest : public GuiFixture, public ::testing::WithParamInterface<ColorCase> {};

// Hovering adds 20 to each channel and caps it at 255, so (250, 100, 0) becomes (255, 120, 20) and
// (240, 236, 235) becomes white. The last row puts the mouse at y = 48, which still counts as over
// the button.
INSTANTIATE_TEST_SUITE_P(Hover, ColorButtonColourTest,
                         ::testing::Values(ColorCase{250, 100, 0, kY + 10, 255, 120, 20},
                                           ColorCase{250, 100, 0, kOutside, 250, 100, 0},
                                           ColorCase{240, 236, 235, kY + 10, 255, 255, 255},
                                           ColorCase{250, 100, 0, kY + 24, 255, 120, 20}));  // bottom edge

TEST_P(ColorButtonColourTest, LightenedUnderTheMouse) {
  const ColorCase c = GetParam();
  Frame(kInside, c.mouseY, 0, [&] { GuiColorButton(c.r, c.g, c.b, 0, "", 1); });
  const TDrawCall* face = FindRect(recorder, kX, kY, kW, 24);
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(IsRect(*face, kX, kY, kW, 24, c.drawnR, c.drawnG, c.drawnB));
}

// Zero and negative heights both mean 24. The cursor moves on by the height actually drawn plus a
// gap of 4: 24 + 24 + 4 = 52, or 68 for a height of 40.
TEST_F(ButtonsTest, ColorButtonHeightFallsBackToWidgetHeight) {
  for (const auto& [height, drawn] : std::vector<std::pair<int, int>>{{0, 24}, {-5, 24}, {40, 40}}) {
    int cursorAfter = 0;
    Frame(kInside, kOutside, 0, [&] {
      GuiColorButton(1, 2, 3, height, "", 1);
      cursorAfter = gui.cursorY;
    });
    EXPECT_NE(FindRect(recorder, kX, kY, kW, drawn), nullptr) << height;
    EXPECT_EQ(cursorAfter, kY + drawn + 4) << height;
  }
}

// Blocking suppresses the returned click but not the hover colour, so the face is still 100 + 20 =
// 120.
TEST_F(ButtonsTest, ColorButtonClickIsRefusedWhileBlockedButStillLightens) {
  int clicked = -1;
  Click(kInside, kY + 10, [&] { clicked = GuiColorButton(100, 100, 100, 0, "", 1); });
  EXPECT_EQ(clicked, 1);
  Click(kInside, kY + 10, [&] {
    gui.popupBlocking = 1;
    clicked = GuiColorButton(100, 100, 100, 0, "", 1);
  });
  EXPECT_EQ(clicked, 0);
  EXPECT_TRUE(IsRect(*FindRect(recorder, kX, kY, kW, 24), kX, kY, kW, 24, 120, 120, 120));
}

// Text is 8 wide per character and 16 high, so "Red" starts at x = 8 + (1008 - 24) / 2 = 500 and y
// = 24 + (40 - 16) / 2 = 36. The empty label must record no text call at all, hence the count of
// one.
TEST_F(ButtonsTest, ColorButtonLabelIsCentredAndOptional) {
  Frame(kInside, kOutside, 0, [&] {
    GuiColorButton(1, 2, 3, 40, "Red", 1);
    GuiColorButton(1, 2, 3, 0, "", 1);
  });
  const std::vector<TDrawCall> texts = recorder.Of(TDrawOp::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].x, kX + (kW - 24) / 2);
  EXPECT_EQ(texts[0].y, kY + (40 - 16) / 2);
  EXPECT_EQ(texts[0].state.r, 220);
}

// The return value and the state are separate outcomes: a blocked click still returns 1 while the
// state stays as it was.
struct ToggleCase {
  const char* name;
  int initial;
  int popupBlocking;
  int insideModal;
  int result;
  int stateAfter;
};

class ToggleButtonClickTest : public GuiFixture, public ::testing::WithParamInterface<ToggleCase> {};

// Any nonzero state counts as on, so 5 goes to 0. Setting insideModal lifts the block even though
// popupBlocking is still 1.
INSTANTIATE_TEST_SUITE_P(
    Clicks, ToggleButtonClickTest,
    ::testing::Values(ToggleCase{"OffTurnsOn", 0, 0, 0, 1, 1}, ToggleCase{"AnyNonZeroTurnsOff", 5, 0, 0, 1, 0},
                      ToggleCase{"BlockedReportsButKeeps", 0, 1, 0, 1, 0},
                      ToggleCase{"InsideModalIsNotBlocked", 0, 1, 1, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ToggleButtonClickTest, ClickFlipsUnlessBlocked) {
  const ToggleCase c = GetParam();
  int state = c.initial;
  int result = -1;
  Click(kInside, kY + 10, [&] {
    gui.popupBlocking = c.popupBlocking;
    gui.insideModal = c.insideModal;
    result = GuiToggleButton("T", state, 1);
  });
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(state, c.stateAfter);
}

// Holding the button over the widget neither reports nor flips on any frame, so a long press
// cannot make the state flicker.
TEST_F(ButtonsTest, ToggleButtonHeldDownChangesNothing) {
  int state = 0;
  int result = -1;
  for (int frame = 0; frame < 3; ++frame) {
    Frame(kInside, kY + 10, 1, [&] { result = GuiToggleButton("T", state, 1); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(state, 0);
  }
}

struct ToggleLookCase {
  int state;
  int mouseY;
  int fillR, fillG, fillB;
};

class ToggleButtonLookTest : public GuiFixture, public ::testing::WithParamInterface<ToggleLookCase> {};

// Hover changes the fill only while the toggle is off; an on toggle looks the same either way.
INSTANTIATE_TEST_SUITE_P(Fill, ToggleButtonLookTest,
                         ::testing::Values(ToggleLookCase{1, kY + 10, 76, 114, 143},   // on, hovered
                                           ToggleLookCase{1, kOutside, 76, 114, 143},  // on
                                           ToggleLookCase{0, kY + 10, 80, 80, 90},     // off, hovered
                                           ToggleLookCase{0, kOutside, 22, 22, 22}));  // off

// The border is a full-size rectangle showing around a fill inset by one pixel on each side, 1006
// by 22. "Toggle" is 48 wide, which centres it at x = 8 + 480 = 488.
TEST_P(ToggleButtonLookTest, FrameAndFillShowTheState) {
  const ToggleLookCase c = GetParam();
  int state = c.state;
  Frame(kInside, c.mouseY, 0, [&] { GuiToggleButton("Toggle", state, 1); });
  const TDrawCall* frame = FindRect(recorder, kX, kY, kW, 24);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(IsRect(*frame, kX, kY, kW, 24, 55, 55, 61));
  const TDrawCall* fill = FindRect(recorder, kX + 1, kY + 1, kW - 2, 22);
  ASSERT_NE(fill, nullptr);
  EXPECT_TRUE(IsRect(*fill, kX + 1, kY + 1, kW - 2, 22, c.fillR, c.fillG, c.fillB));
  const TDrawCall* label = FindText(recorder, "Toggle");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->x, kX + (kW - 48) / 2);
  EXPECT_EQ(label->y, kY + 4);
}

struct BevelCase {
  int pressed;
  // One grey level, used for all three channels.
  int face;
};

class BevelButtonTest : public GuiFixture, public ::testing::WithParamInterface<BevelCase> {};

INSTANTIATE_TEST_SUITE_P(States, BevelButtonTest, ::testing::Values(BevelCase{0, 220}, BevelCase{1, 175}));

// Call order is part of the contract: face, four edges, then label, so later calls paint over the
// face. The label sits at x = 10 + (80 - 16) / 2 = 42, and at y = 16, two below the centred 14.
// Pressing darkens the face but moves nothing.
TEST_P(BevelButtonTest, PaintsFaceEdgesAndLabel) {
  // No Frame runs here, so the list is emptied by hand to make the indices below count from this
  // button's first call.
  recorder.calls.clear();
  GuiDrawBevelButton("Ok", 10, 10, 80, 24, GetParam().pressed);
  const int face = GetParam().face;
  ASSERT_EQ(recorder.calls.size(), 6u);
  EXPECT_TRUE(IsRect(recorder.calls[0], 10, 10, 80, 24, face, face, face));
  struct Line {
    float x1, y1, x2, y2;
    int grey;
  };
  // Lines include their last pixel, so the dark edges start one pixel in, at (90, 11) and (11,
  // 34), and leave the corners (90, 10) and (10, 34) light.
  const Line lines[] = {{10, 10, 90, 10, 245}, {10, 10, 10, 34, 245}, {90, 11, 90, 34, 150}, {11, 34, 90, 34, 150}};
  for (int i = 0; i < 4; ++i) {
    const TDrawCall& call = recorder.calls[1 + i];
    EXPECT_EQ(call.op, TDrawOp::Line) << i;
    EXPECT_EQ(call.x, lines[i].x1) << i;
    EXPECT_EQ(call.y, lines[i].y1) << i;
    EXPECT_EQ(call.x2, lines[i].x2) << i;
    EXPECT_EQ(call.y2, lines[i].y2) << i;
    EXPECT_TRUE(call.lastPixel) << i;
    EXPECT_EQ(call.state.r, lines[i].grey) << i;
  }
  const TDrawCall& text = recorder.calls[5];
  EXPECT_EQ(text.op, TDrawOp::Text);
  EXPECT_EQ(text.text, "Ok");
  EXPECT_EQ(text.x, 42.0f);
  EXPECT_EQ(text.y, 16.0f);
  EXPECT_EQ(text.state.r, 0);
  int r = -1, g = -1, b = -1;
  GetColor(r, g, b);
  // The draw colour is not restored, so a caller must set its own before drawing more.
  EXPECT_EQ(r + g + b, 0);  // left at black
}

// Both sizes are read after GuiModalBegin, so whatever that call draws or queues is not counted.
// The button's six calls go straight to the backend and bypass the modal's queue.
TEST_F(ButtonsTest, BevelButtonDrawsAtOnceEvenWhileAModalRecords) {
  Frame(kInside, kOutside, 0, [&] {
    GuiModalBegin("M", 300, 200);
    const size_t before = recorder.calls.size();
    const size_t queued = gui.modalDrawQueue->size();
    GuiDrawBevelButton("Ok", 10, 10, 80, 24, 0);
    EXPECT_EQ(recorder.calls.size(), before + 6);
    EXPECT_EQ(gui.modalDrawQueue->size(), queued);
    GuiModalEnd();
  });
}

struct PointCase {
  int px, py;
  int inside;
};

class PointInRectTest : public ::testing::TestWithParam<PointCase> {};

INSTANTIATE_TEST_SUITE_P(Edges, PointInRectTest,
                         ::testing::Values(PointCase{10, 10, 1}, PointCase{0, 0, 1}, PointCase{5, 5, 1},
                                           PointCase{11, 10, 0}, PointCase{10, 11, 0}, PointCase{-1, 5, 0},
                                           PointCase{5, -1, 0}));

// A size of 10 from 0 accepts 0 through 10, eleven positions per axis, while -1 and 11 miss. Two
// rectangles that touch therefore both claim their shared edge.
TEST_P(PointInRectTest, InclusiveOnAllEdges) {
  EXPECT_EQ(GuiPointInRect(GetParam().px, GetParam().py, 0, 0, 10, 10), GetParam().inside);
}

}  // namespace
