// The toolkit's state object and the frame around the widgets: defaults, the theme's
// shared colour objects, drawing-state save and restore, and the modal recording.
#include <gtest/gtest.h>

#include "platform/draw.h"
#include "support/gui_fixture.h"

namespace {

using GuiStateTest = GuiFixture;

TEST_F(GuiStateTest, FreshStateHasItsDefaults) {
  const TGuiState fresh;
  EXPECT_EQ(fresh.panelWidth, 0);
  EXPECT_EQ(fresh.spacing, 4);
  EXPECT_EQ(fresh.widgetHeight, 24);
  EXPECT_EQ(fresh.toastAlignTop, 1);
  EXPECT_FALSE(fresh.modalDrawQueue.has_value());
  EXPECT_FALSE(fresh.activePopup);
  EXPECT_TRUE(fresh.dropdownOpenStates.empty());
  EXPECT_TRUE(fresh.scrollOffsets.empty());
  EXPECT_EQ(fresh.primaryColor->r, 55);
  EXPECT_EQ(fresh.primaryColor->g, 95);
  EXPECT_EQ(fresh.primaryColor->b, 125);
  EXPECT_EQ(fresh.textColor->r, 220);
  // Seven distinct objects: changing one role must not change another.
  EXPECT_NE(fresh.backgroundColor, fresh.backgroundColorDark);
}

// With panelWidth still 0, the 8-pixel margins on both sides give 0 - 16. The width is not floored
// at zero, so callers can receive a negative one.
TEST_F(GuiStateTest, WidgetBeforeAnyPanelGetsTheMarginSubtractedFromZero) {
  int x = 0, y = 0, w = 0;
  GuiAllocRect(1, x, y, w, 24);
  EXPECT_EQ(w, -16);
}

TEST_F(GuiStateTest, ResetMovesTheLayoutButKeepsTheTheme) {
  auto custom = std::make_shared<TGuiColor>(1, 2, 3);
  GuiSetTextColor(custom);
  gui.spacing = 7;
  gui.cursorX = 50;
  gui.Reset();
  EXPECT_EQ(gui.textColor, custom);
  EXPECT_EQ(gui.spacing, 7);
  EXPECT_EQ(gui.cursorX, 0);
  // Reset sets a width of 200, unlike a newly constructed state, whose panelWidth is 0.
  EXPECT_EQ(gui.panelWidth, 200);
}

TEST_F(GuiStateTest, RolesSharingOneColourObjectFollowItsChanges) {
  auto shared = std::make_shared<TGuiColor>(10, 20, 30);
  GuiSetPrimaryColors(shared, shared);
  // Changed after the setter has run, so the new value can reach the theme only if the roles hold
  // the same object and not a copy.
  shared->r = 99;
  Frame(2000, 2000, 0, [] { GuiButton("shared", 0, 1); });  // mouse away: primary face
  const TDrawCall* face = FindRect(recorder, 8, 24, 1008, 24);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->state.r, 99);
  EXPECT_EQ(gui.primaryAccentColor->r, 99);
}

struct MouseOverCase {
  const char* name;
  int mouseX, mouseY;
  int expected;
};

class GuiMouseOverTest : public GuiFixture, public ::testing::WithParamInterface<MouseOverCase> {};

TEST_P(GuiMouseOverTest, SetOnlyOncePanelHasSeenTheMouse) {
  const MouseOverCase& c = GetParam();
  GuiBegin(c.mouseX, c.mouseY, 0, 0, 1024, 768);
  // The mouse position is already known here, but the flag stays 0 until GuiPanelBegin compares it
  // with the panel.
  EXPECT_EQ(GuiIsMouseOver(), 0);
  GuiSetPanel(0, 20, 1024);
  GuiPanelBegin(0);
  EXPECT_EQ(GuiIsMouseOver(), c.expected);
  GuiEnd();
}

INSTANTIATE_TEST_SUITE_P(Panel, GuiMouseOverTest,
                         ::testing::Values(MouseOverCase{"Inside", 500, 400, 1},
                                           MouseOverCase{"TopEdge", 0, 20, 1},
                                           MouseOverCase{"AbovePanel", 500, 10, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Drives the frame by hand to read the blend mode midway. The button, toast and modal are there to
// disturb the drawing state, and the starting values differ from what the frame sets, so a missing
// restore would show.
TEST_F(GuiStateTest, EndRestoresTheDrawingStateFoundAtBegin) {
  SetColor(1, 2, 3);
  SetAlpha(0.25f);
  SetBlend(SOLIDBLEND);
  GuiBegin(500, 400, 0, 0, 1024, 768);
  EXPECT_EQ(GetBlend(), ALPHABLEND);
  GuiSetPanel(0, 20, 1024);
  GuiPanelBegin(0);
  GuiButton("x", 0, 1);
  GuiShowToast("toast", 9, 9, 9, 3000, 1);
  GuiModalBegin("m", 100, 100);
  GuiModalEnd();
  GuiEnd();
  int r = 0, g = 0, b = 0;
  GetColor(r, g, b);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(g, 2);
  EXPECT_EQ(b, 3);
  EXPECT_FLOAT_EQ(GetAlpha(), 0.25f);
  EXPECT_EQ(GetBlend(), SOLIDBLEND);
}

// A click is MouseDown 0 with lastMouseDown 1. Both are read after the frame has ended, so they
// must keep their values until the next one begins.
TEST_F(GuiStateTest, ClickIsTheReleaseFrameOnly) {
  Frame(10, 10, 1, [] {});
  EXPECT_FALSE(GuiIsClick());
  Frame(10, 10, 0, [] {});
  EXPECT_EQ(gui.MouseDown, 0);
  EXPECT_EQ(gui.lastMouseDown, 1);
  EXPECT_TRUE(GuiIsClick());
  Frame(10, 10, 0, [] {});
  EXPECT_EQ(gui.lastMouseDown, 0);
  EXPECT_FALSE(GuiIsClick());
}

TEST_F(GuiStateTest, CapturedSetColorIsRecordedNotApplied) {
  SetColor(5, 6, 7);
  // Set directly instead of through GuiModalBegin, so the queue holds just the one command under
  // test.
  gui.capturingModal = 1;
  GuiSetColor(10, 20, 30);
  gui.capturingModal = 0;
  int r = 0, g = 0, b = 0;
  GetColor(r, g, b);
  EXPECT_EQ(r, 5);
  EXPECT_EQ(g, 6);
  EXPECT_EQ(b, 7);
  ASSERT_TRUE(gui.modalDrawQueue.has_value());
  // Fatal on purpose: front() on an empty queue is undefined.
  ASSERT_EQ(gui.modalDrawQueue->size(), 1u);
  const TDrawCmd& cmd = gui.modalDrawQueue->front();
  EXPECT_EQ(cmd.fn, 0);
  EXPECT_EQ(cmd.args, (std::vector<std::string>{"10", "20", "30"}));
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(GuiStateTest, RecordedFloatsReplayExactly) {
  gui.capturingModal = 1;
  // Arguments are queued as text, so they need enough digits to read back as the same float. With
  // six significant digits 16777215 would return as 16777200, and 0.1f or one third test the same
  // for fractions.
  GuiDrawRect(317.5f, 0.1f, 16777215.0f, -2.75f);
  GuiDrawText("hi", 1.0f / 3.0f, 8.0f);
  gui.capturingModal = 0;
  GuiReplayModalQueue();
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[0].x, 317.5f);
  EXPECT_EQ(recorder.calls[0].y, 0.1f);
  EXPECT_EQ(recorder.calls[0].w, 16777215.0f);
  EXPECT_EQ(recorder.calls[0].h, -2.75f);
  EXPECT_EQ(recorder.calls[1].text, "hi");
  EXPECT_EQ(recorder.calls[1].x, 1.0f / 3.0f);
  // Replay empties the queue but leaves the optional engaged, so dereferencing it here is valid.
  EXPECT_TRUE(gui.modalDrawQueue->empty());
}

TEST_F(GuiStateTest, ModalContentIsReplayedAfterItsWindowInIssueOrder) {
  Frame(0, 0, 0, [] {
    GuiModalBegin("Order", 390, 130);
    GuiSetColor(1, 1, 1);
    GuiDrawRect(400, 400, 10, 10);
    GuiSetColor(2, 2, 2);
    GuiDrawRect(410, 400, 10, 10);
    GuiModalEnd();
  });
  // Finds the position of the first matching rectangle in the call list, which stands for drawing
  // order. The result is a signed int so that -1 can mean not found.
  auto indexOf = [&](float x, float y, float w, float h) {
    for (size_t i = 0; i < recorder.calls.size(); ++i) {
      const TDrawCall& c = recorder.calls[i];
      if (c.op == TDrawOp::Rect && c.x == x && c.y == y && c.w == w && c.h == h) return int(i);
    }
    return -1;
  };
  // The window is centred on the 1024 x 768 screen: (1024 - 390) / 2 = 317 and (768 - 130) / 2 =
  // 319.
  const int window = indexOf(317, 319, 390, 130);
  const int first = indexOf(400, 400, 10, 10);
  const int second = indexOf(410, 400, 10, 10);
  ASSERT_GE(window, 0);
  EXPECT_GT(first, window);
  EXPECT_GT(second, first);
  // Colour changes must be replayed between the rectangles, in their original places. If they were
  // grouped ahead of the drawing, both rectangles would carry 2.
  EXPECT_EQ(recorder.calls[first].state.r, 1);
  EXPECT_EQ(recorder.calls[second].state.r, 2);
}

}  // namespace
