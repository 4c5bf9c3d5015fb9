// Scrollviews on the recording backend. The fixture's panel sits at (0, 20) and is
// 1024 wide, so a scrollview opened first in it has its band at x 0, y 24, width
// 1024, and its 8-pixel bar at x 1016.
#include <functional>
#include <string>

#include "platform/runtime_error.h"
#include "support/gui_fixture.h"

namespace {

constexpr int kBandY = 24;
constexpr int kBarX = 1016;
constexpr int kContentR = 10, kContentG = 20, kContentB = 30;

class ScrollviewTest : public GuiFixture {
 protected:
  // A band holding one block of content `contentH` tall, laid out like a widget but
  // without a hover look, in a colour no theme role uses so its draw call can be found.
  std::function<void()> Band(int bandH, int contentH, const std::string& id = "sv") {
    return [=] {
      GuiScrollviewBegin(id, bandH);
      int x = 0, y = 0, w = 0;
      GuiAllocRect(1, x, y, w, contentH);
      GuiSetColor(kContentR, kContentG, kContentB);
      GuiDrawRect(x, y, w, contentH);
      GuiAdvance(contentH);
      GuiScrollviewEnd();
    };
  }

  const TDrawCall* ContentRect() const {
    for (const TDrawCall& call : recorder.calls) {
      if (call.op == TDrawOp::Rect && call.state.r == kContentR && call.state.g == kContentG &&
          call.state.b == kContentB) {
        return &call;
      }
    }
    return nullptr;
  }

  bool HasRect(float x, float y, float w, float h, int r, int g, int b) const {
    for (const TDrawCall& call : recorder.calls) {
      if (IsRect(call, x, y, w, h, r, g, b)) return true;
    }
    return false;
  }

  int Offset(const std::string& id = "sv") { return gui.scrollOffsets[id].offset; }
};

struct ThumbCase {
  int bandH;
  int contentH;
  int thumbH;
  int dragBy;
  int offsetAfterDrag;
};

class ScrollviewThumbTest : public ScrollviewTest, public ::testing::WithParamInterface<ThumbCase> {};

// Moving the mouse by the thumb's travel scrolls by maxScroll = content - band.
INSTANTIATE_TEST_SUITE_P(Geometry, ScrollviewThumbTest,
                         ::testing::Values(ThumbCase{200, 210, 190, 5, 5},     // travel 10, max 10
                                           ThumbCase{100, 1000, 20, 40, 450},  // 10 raised to 20, travel 80
                                           ThumbCase{100, 1000, 20, 80, 900},  // full travel
                                           ThumbCase{100, 1000, 20, 300, 900},  // limited to maxScroll
                                           // Too short for a moving thumb: it fills the band
                                           // and a drag leaves the offset alone.
                                           ThumbCase{20, 100, 20, 30, 0}, ThumbCase{8, 100, 8, 30, 0}));

TEST_P(ScrollviewThumbTest, ThumbSizeAndDrag) {
  const ThumbCase c = GetParam();
  Frame(500, 600, 0, Band(c.bandH, c.contentH));
  EXPECT_TRUE(HasRect(kBarX, kBandY, 8, c.bandH, 22, 22, 22));   // track, backgroundColorDark
  EXPECT_TRUE(HasRect(kBarX, kBandY, 8, c.thumbH, 55, 55, 61));  // thumb, secondaryColor

  const int grabY = kBandY + 2;
  Frame(kBarX + 4, grabY, 1, Band(c.bandH, c.contentH));  // the grab itself does not scroll
  EXPECT_EQ(gui.scrollOffsets["sv"].dragging, 1);
  EXPECT_EQ(Offset(), 0);
  Frame(kBarX + 4, grabY + c.dragBy, 1, Band(c.bandH, c.contentH));
  EXPECT_EQ(Offset(), c.offsetAfterDrag);
  Frame(kBarX + 4, grabY + c.dragBy, 0, Band(c.bandH, c.contentH));
  EXPECT_EQ(gui.scrollOffsets["sv"].dragging, 0);
  EXPECT_EQ(Offset(), c.offsetAfterDrag);
}

TEST_F(ScrollviewTest, ThumbFollowsOffsetAndDragContinuesOutsideTheBar) {
  Frame(500, 600, 0, Band(100, 1000));
  Frame(kBarX + 4, 30, 1, Band(100, 1000));
  Frame(300, 70, 1, Band(100, 1000));  // 40 px down, far left of the bar
  EXPECT_EQ(Offset(), 450);
  Frame(300, 70, 0, Band(100, 1000));
  // thumbY = 24 + trunc(450 / 900 * 80)
  EXPECT_TRUE(HasRect(kBarX, kBandY + 40, 8, 20, 55, 55, 61));
  EXPECT_EQ(Offset(), 450);
}

TEST_F(ScrollviewTest, BandTooShortForAThumbStillScrollsByWheel) {
  Frame(500, kBandY + 5, 0, Band(20, 100), -2);
  Frame(500, kBandY + 5, 0, Band(20, 100));
  EXPECT_EQ(Offset(), 40);
  EXPECT_TRUE(HasRect(kBarX, kBandY, 8, 20, 55, 55, 61));  // the thumb keeps filling the band
  Frame(500, kBandY + 5, 0, Band(20, 100), -10);
  EXPECT_EQ(Offset(), 80);  // maxScroll
}

TEST_F(ScrollviewTest, PressOnTheTrackDoesNothing) {
  Frame(500, 600, 0, Band(100, 1000));
  Frame(kBarX + 4, 100, 1, Band(100, 1000));  // below the thumb (24..44)
  Frame(kBarX + 4, 120, 1, Band(100, 1000));
  EXPECT_EQ(gui.scrollOffsets["sv"].dragging, 0);
  EXPECT_EQ(Offset(), 0);
}

TEST_F(ScrollviewTest, PressMustBeginOverTheThumb) {
  Frame(500, 600, 0, Band(100, 1000));
  Frame(kBarX + 4, 100, 1, Band(100, 1000));
  Frame(kBarX + 4, 30, 1, Band(100, 1000));  // held onto the thumb: not a press
  Frame(kBarX + 4, 60, 1, Band(100, 1000));
  EXPECT_EQ(Offset(), 0);
}

TEST_F(ScrollviewTest, WheelScrollsAndEndClampsAfterOneOverscrolledFrame) {
  Frame(500, 100, 0, Band(200, 1000), -3);
  EXPECT_EQ(Offset(), 60);
  ASSERT_NE(ContentRect(), nullptr);
  EXPECT_EQ(ContentRect()->state.originY, -60.0f);

  Frame(500, 100, 0, Band(200, 250), -3);  // maxScroll 50
  ASSERT_NE(ContentRect(), nullptr);
  EXPECT_EQ(ContentRect()->state.originY, -120.0f);  // drawn past the end this frame
  EXPECT_EQ(Offset(), 50);

  Frame(500, 100, 0, Band(200, 250), 5);  // back past the top: floored at 0 by Begin
  EXPECT_EQ(ContentRect()->state.originY, 0.0f);
  EXPECT_EQ(Offset(), 0);
}

struct WheelCase {
  const char* name;
  int mouseX;
  int mouseY;
  int expectedOffset;
};

class ScrollviewWheelEdgeTest : public ScrollviewTest, public ::testing::WithParamInterface<WheelCase> {};

// The band is x 0..1024, y 24..224 in window coordinates, all edges inclusive.
INSTANTIATE_TEST_SUITE_P(Edges, ScrollviewWheelEdgeTest,
                         ::testing::Values(WheelCase{"RightEdge", 1024, 100, 20},
                                           WheelCase{"RightOutside", 1025, 100, 0},
                                           WheelCase{"LeftEdge", 0, 100, 20},
                                           WheelCase{"LeftOutside", -1, 100, 0},
                                           WheelCase{"TopEdge", 500, 24, 20},
                                           WheelCase{"TopOutside", 500, 23, 0},
                                           WheelCase{"BottomEdge", 500, 224, 20},
                                           WheelCase{"BottomOutside", 500, 225, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ScrollviewWheelEdgeTest, WheelOnlyOverTheBand) {
  Frame(GetParam().mouseX, GetParam().mouseY, 0, Band(200, 1000), -1);
  EXPECT_EQ(Offset(), GetParam().expectedOffset);
}

TEST_F(ScrollviewTest, WheelWorksWhileAPopupBlocks) {
  Frame(500, 100, 0, [&] {
    gui.popupBlocking = 1;
    Band(200, 1000)();
  }, -2);
  EXPECT_EQ(Offset(), 40);
}

TEST_F(ScrollviewTest, ContentThatFitsHasNoBarAndNoOffset) {
  for (int contentH : {150, 200}) {
    Frame(500, 100, 0, Band(200, contentH), -3);
    EXPECT_EQ(FindRect(recorder, kBarX, kBandY, 8, 200), nullptr) << contentH;
    EXPECT_EQ(Offset(), 0) << contentH;
    EXPECT_EQ(gui.scrollOffsets["sv"].needsScrollbar, 0) << contentH;
  }
}

TEST_F(ScrollviewTest, OffsetSnapsToZeroWhenContentShrinksAndStaysThere) {
  Frame(500, 100, 0, Band(200, 1000), -5);
  ASSERT_EQ(Offset(), 100);
  Frame(500, 600, 0, Band(200, 150));
  EXPECT_EQ(Offset(), 0);
  EXPECT_EQ(FindRect(recorder, kBarX, kBandY, 8, 200), nullptr);
  Frame(500, 600, 0, Band(200, 1000));
  EXPECT_EQ(Offset(), 0);
  EXPECT_NE(FindRect(recorder, kBarX, kBandY, 8, 200), nullptr);
}

TEST_F(ScrollviewTest, LayoutNarrowsOneFrameLateAndContinuesBelowTheBand) {
  Frame(500, 600, 0, Band(200, 1000));
  ASSERT_NE(ContentRect(), nullptr);
  EXPECT_EQ(ContentRect()->w, 1008.0f);  // the bar is not known yet
  int cursorAfter = 0;
  int panelWidthAfter = 0;
  Frame(500, 600, 0, [&] {
    Band(200, 1000)();
    cursorAfter = gui.cursorY;
    panelWidthAfter = gui.panelWidth;
  });
  EXPECT_EQ(ContentRect()->w, 1004.0f);  // ends 4 px short of the bar at 1016
  EXPECT_EQ(cursorAfter, kBandY + 200 + 4);
  EXPECT_EQ(panelWidthAfter, 1024);

  Frame(500, 600, 0, [&] {
    Band(200, 30)();
    cursorAfter = gui.cursorY;
  });
  EXPECT_EQ(cursorAfter, kBandY + 200 + 4);  // the band's height, not the content's
}

TEST_F(ScrollviewTest, ClipsToTheBandAndRestoresTheWholeWindow) {
  Frame(500, 600, 0, Band(200, 1000));
  const TDrawCall* content = ContentRect();
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->state.viewport.x, 0);
  EXPECT_EQ(content->state.viewport.y, kBandY);
  EXPECT_EQ(content->state.viewport.width, 1024);
  EXPECT_EQ(content->state.viewport.height, 200);
  const TDrawCall* track = FindRect(recorder, kBarX, kBandY, 8, 200);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->state.viewport.height, 768);
  EXPECT_EQ(track->state.originY, 0.0f);
}

TEST_F(ScrollviewTest, WidgetsReactWhereTheyAreShown) {
  // After a spacer of 100 the button's content box is y 124..148; scrolled by 60 it is
  // shown, and must react, at window y 64..88.
  int clicks = 0;
  auto body = [&] {
    GuiScrollviewBegin("sv", 200);
    GuiSpacer(100);
    clicks += GuiColorButton(90, 90, 90, 0, "", 1);
    GuiColorButton(kContentR, kContentG, kContentB, 1000, "", 1);
    GuiScrollviewEnd();
  };
  Frame(500, 100, 0, body, -3);
  ASSERT_EQ(Offset(), 60);
  Click(500, 130, body);
  EXPECT_EQ(clicks, 0);
  Click(500, 70, body);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollviewTest, ContentScrolledOutOfTheBandIgnoresTheMouse) {
  // A band of 100 scrolled by 100: the second button's content box (y 124..148) lies
  // hidden above the band, the third (y 324..348) below it. Clicks where they would be
  // drawn, outside the band, must not reach them.
  int clicks = 0;
  auto body = [&] {
    GuiScrollviewBegin("sv", 100);
    GuiSpacer(100);
    clicks += GuiColorButton(90, 90, 90, 0, "", 1);
    GuiSpacer(176);
    clicks += GuiColorButton(90, 90, 90, 0, "", 1);
    GuiColorButton(kContentR, kContentG, kContentB, 1000, "", 1);
    GuiScrollviewEnd();
  };
  Frame(500, 50, 0, body, -5);
  ASSERT_EQ(Offset(), 100);
  Click(500, 236, body);  // the lower button, shown 112 px below the band's bottom
  Click(500, 12, body);   // above the band, in the panel's top strip
  EXPECT_EQ(clicks, 0);
  Click(500, 36, body);  // the first button, shown inside the band at y 24..48
  EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollviewTest, SameIdSharesOneState) {
  Frame(500, 100, 0, [&] {
    Band(200, 1000, "shared")();
    gui.cursorY = 24;  // reopen over the same band
    Band(200, 1000, "shared")();
  }, -1);
  EXPECT_EQ(gui.scrollOffsets.size(), 1u);
  EXPECT_EQ(Offset("shared"), 40);  // wheeled once by each
}

struct MisuseCase {
  const char* name;
  std::function<void()> setUp;
  std::function<void()> tearDown;
  const char* message;
};

class ScrollviewMisuseTest : public ScrollviewTest, public ::testing::WithParamInterface<MisuseCase> {};

const char* const kInModal = "Scrollviews inside modals are not supported";
const char* const kNested = "Nested Scrollviews are not supported";
const char* const kInRowOrGrid = "Scrollviews inside rows/grid not supported";

INSTANTIATE_TEST_SUITE_P(
    Refusals, ScrollviewMisuseTest,
    ::testing::Values(
        MisuseCase{"InModal", [] { GuiModalBegin("M", 300, 200); }, [] { GuiModalEnd(); }, kInModal},
        MisuseCase{"ModalWinsOverRow",
                   [] {
                     GuiModalBegin("M", 300, 200);
                     GuiRowBegin(2);
                   },
                   [] {
                     GuiRowEnd();
                     GuiModalEnd();
                   },
                   kInModal},
        MisuseCase{"ModalWinsOverNested",
                   [] {
                     GuiModalBegin("M", 300, 200);
                     gui.inScrollview = 1;
                   },
                   [] {
                     gui.inScrollview = 0;
                     GuiModalEnd();
                   },
                   kInModal},
        MisuseCase{"Nested", [] { GuiScrollviewBegin("outer", 100); }, [] { GuiScrollviewEnd(); }, kNested},
        MisuseCase{"NestedWinsOverRow",
                   [] {
                     GuiScrollviewBegin("outer", 100);
                     GuiRowBegin(2);
                   },
                   [] {
                     GuiRowEnd();
                     GuiScrollviewEnd();
                   },
                   kNested},
        MisuseCase{"InRow", [] { GuiRowBegin(2); }, [] { GuiRowEnd(); }, kInRowOrGrid},
        MisuseCase{"InGrid", [] { GuiGridBegin(3); }, [] { GuiGridEnd(); }, kInRowOrGrid}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ScrollviewMisuseTest, FailsWithItsMessageAndChangesNothing) {
  const MisuseCase& c = GetParam();
  Frame(500, 100, 0, [&] {
    c.setUp();
    const TGuiState before = gui;
    const TDrawState drawBefore = CurrentDrawState();
    try {
      GuiScrollviewBegin("inner", 100);
      ADD_FAILURE() << "no error raised";
    } catch (const RuntimeError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
    EXPECT_EQ(gui.inScrollview, before.inScrollview);
    EXPECT_EQ(gui.currentScrollId, before.currentScrollId);
    EXPECT_EQ(gui.scrollviewY, before.scrollviewY);
    EXPECT_EQ(gui.scrollviewH, before.scrollviewH);
    EXPECT_EQ(gui.panelWidth, before.panelWidth);
    EXPECT_EQ(gui.scrollOffsets.count("inner"), 0u);
    EXPECT_EQ(CurrentDrawState().viewport.height, drawBefore.viewport.height);
    EXPECT_EQ(CurrentDrawState().originY, drawBefore.originY);
    c.tearDown();
  }, -1);
}

}  // namespace
