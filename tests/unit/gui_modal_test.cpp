// Modal dialogs (recorded content replayed over a dim layer) and toasts (timed by the
// wrapping millisecond clock).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/runtime_error.h"
#include "support/gui_fixture.h"

namespace {

using GuiModalTest = GuiFixture;

// Checks where modals and toasts are drawn, in what order, and which clicks a modal blocks.
// IndexOfRect finds the first recorded rectangle that matches exactly, or gives -1; as later calls
// paint over earlier ones, comparing two indices tells which is on top. Modal tests open and close
// the dialog inside a frame body and look at the recording after GuiEnd has replayed it. Toast
// tests move the fixture's clockMs by hand between GuiShowToast and the next frame. Forbidden
// nesting ends the process, so it is run as a death test.
int IndexOfRect(const TRecordingBackend& recorder, float x, float y, float w, float h) {
  for (size_t i = 0; i < recorder.calls.size(); ++i) {
    const TDrawCall& c = recorder.calls[i];
    if (c.op == TDrawOp::Rect && c.x == x && c.y == y && c.w == w && c.h == h) return int(i);
  }
  return -1;
}

TEST_F(GuiModalTest, ErrorDialogGeometry) {
  Frame(2000, 2000, 0, [] {
    GuiModalBegin("Error", 390, 130);
    // The window is centred: (1024 - 390) / 2 = 317 and (768 - 130) / 2 = 319.
    EXPECT_EQ(gui.modalX, 317);
    EXPECT_EQ(gui.modalY, 319);
    GuiButton("Ok", 0, 1);
    GuiModalEnd();
  });
  const TDrawCall* dim = FindRect(recorder, 0, 0, 1024, 768);
  ASSERT_NE(dim, nullptr);
  EXPECT_TRUE(IsRect(*dim, 0, 0, 1024, 768, 0, 0, 0));
  EXPECT_FLOAT_EQ(dim->state.alpha, 0.7f);
  const TDrawCall* body = FindRect(recorder, 317, 319, 390, 130);
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(IsRect(*body, 317, 319, 390, 130, 31, 31, 31));
  // The dim layer's 0.7 must not carry over to the window drawn after it.
  EXPECT_FLOAT_EQ(body->state.alpha, 1.0f);
  const TDrawCall* titleBar = FindRect(recorder, 317, 319, 390, 28);
  ASSERT_NE(titleBar, nullptr);
  EXPECT_TRUE(IsRect(*titleBar, 317, 319, 390, 28, 55, 55, 61));
  const TDrawCall* title = FindText(recorder, "Error");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->x, 325);
  EXPECT_EQ(title->y, 325);
  // The first plain widget of the content, replayed on top of the window.
  const int button = IndexOfRect(recorder, 325, 355, 374, 24);
  ASSERT_GE(button, 0);
  EXPECT_GT(button, IndexOfRect(recorder, 317, 319, 390, 28));
  // GuiEnd empties the queue but leaves the optional holding a value, which this dereference
  // relies on.
  EXPECT_TRUE(gui.modalDrawQueue->empty());
  EXPECT_EQ(gui.modalActive, 0);
}

TEST_F(GuiModalTest, ModalWiderThanTheWindowOverhangsBothSides) {
  Frame(2000, 2000, 0, [] {
    GuiModalBegin("Wide", 1100, 900);
    GuiModalEnd();
  });
  // Centring is not clamped to the window: (1024 - 1100) / 2 = -38 and (768 - 900) / 2 = -66.
  EXPECT_EQ(gui.modalX, -38);
  EXPECT_EQ(gui.modalY, -66);
  EXPECT_NE(FindRect(recorder, -38, -66, 1100, 900), nullptr);
}

TEST_F(GuiModalTest, ModalEndPutsThePanelAndCursorBack) {
  int cursorBefore = 0, cursorAfter = 0, placedY = 0;
  Frame(2000, 2000, 0, [&] {
    GuiButton("before", 0, 1);
    cursorBefore = GuiCursorY();
    GuiModalBegin("M", 390, 130);
    GuiButton("inside", 0, 1);
    GuiButton("inside", 0, 1);
    GuiModalEnd();
    cursorAfter = GuiCursorY();
    int x = 0, w = 0;
    // Asks for the next rectangle to show that the panel's x and width are back too, not just the
    // cursor. The y of 52 is 24 + 24 + 4, from the one button before the modal.
    GuiAllocRect(1, x, placedY, w, 24);
    EXPECT_EQ(x, 8);
    EXPECT_EQ(w, 1008);
  });
  EXPECT_EQ(cursorAfter, cursorBefore);
  EXPECT_EQ(placedY, 52);
}

// Where a button sits relative to the modal decides whether the modal blocks it.
enum class Where { BeforeModal, InsideModal, AfterModal };

struct BlockingCase {
  const char* name;
  Where where;
  // Clicks are aimed at the three slots: y 24 to 48 before the modal, 355 to 379 inside it and 52
  // to 76 after it. The last one, at (100, 58), is well outside the modal's window and is blocked
  // all the same.
  int clickX, clickY;
  int expected;
};

class GuiModalBlockingTest : public GuiFixture, public ::testing::WithParamInterface<BlockingCase> {};

TEST_P(GuiModalBlockingTest, ButtonClick) {
  const BlockingCase& c = GetParam();
  // No expected value is -1, so a probe that was never called fails the test.
  int result = -1;
  auto button = [&](Where here) {
    if (here == c.where) {
      result = GuiButton("probe", 0, 1);
    } else {
      GuiLabel("", 0, 0, 1);  // keeps the probe's position the same in every case
    }
  };
  Click(c.clickX, c.clickY, [&] {
    button(Where::BeforeModal);
    GuiModalBegin("Error", 390, 130);
    button(Where::InsideModal);
    GuiModalEnd();
    button(Where::AfterModal);
  });
  EXPECT_EQ(result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Blocking, GuiModalBlockingTest,
    ::testing::Values(BlockingCase{"BeforeIsNotBlocked", Where::BeforeModal, 100, 30, 1},
                      BlockingCase{"InsideIsNotBlocked", Where::InsideModal, 400, 360, 1},
                      BlockingCase{"AfterIsBlocked", Where::AfterModal, 100, 58, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiModalTest, BlockingEndsWithTheFrame) {
  int result = -1;
  Frame(2000, 2000, 0, [] {
    GuiModalBegin("Error", 390, 130);
    GuiModalEnd();
  });
  EXPECT_EQ(gui.popupBlocking, 0);
  // No modal is opened in these frames, so the click has to get through.
  Click(100, 30, [&] { result = GuiButton("free", 0, 1); });
  EXPECT_EQ(result, 1);
}

TEST_F(GuiModalTest, SecondModalInAFrameReplacesTheFirst) {
  Frame(2000, 2000, 0, [] {
    GuiModalBegin("First", 300, 100);
    GuiLabel("first content", 0, 0, 1);
    GuiModalEnd();
    GuiModalBegin("Second", 390, 130);
    GuiLabel("second content", 0, 0, 1);
    GuiModalEnd();
  });
  EXPECT_EQ(FindText(recorder, "First"), nullptr);
  EXPECT_EQ(FindText(recorder, "first content"), nullptr);
  EXPECT_NE(FindText(recorder, "Second"), nullptr);
  EXPECT_NE(FindText(recorder, "second content"), nullptr);
  // The labels add text but no rectangles, and a leftover first window would raise this count.
  EXPECT_EQ(recorder.Of(TDrawOp::Rect).size(), 2u + 3u);  // panel; dim, body, title bar
}

TEST_F(GuiModalTest, PanelInsideAModalIsRefused) {
  // The frame is opened by hand so that the exception can be caught right at the call that throws
  // it.
  GuiBegin(0, 0, 0, 0, 1024, 768);
  GuiSetPanel(0, 20, 1024);
  GuiModalBegin("M", 390, 130);
  try {
    GuiPanelBegin(0);
    // Reached only when nothing was thrown.
    FAIL() << "GuiPanelBegin inside a modal must throw";
  } catch (const RuntimeError& error) {
    EXPECT_STREQ(error.what(), "Panel inside modal not supported");
  }
}

// The message goes to standard output; the child points it at standard error so the
// death test can read it.
void OpenModalInside(const std::function<void()>& open) {
  dup2(STDERR_FILENO, STDOUT_FILENO);
  GuiBegin(0, 0, 0, 0, 1024, 768);
  GuiSetPanel(0, 20, 1024);
  GuiPanelBegin(0);
  // Leaves its row, grid or scroll view open, which is the state GuiModalBegin must refuse.
  open();
  GuiModalBegin("M", 390, 130);
}

struct NestingCase {
  const char* name;
  std::function<void()> open;
};

class GuiModalNestingDeathTest : public GuiFixture,
                                 public ::testing::WithParamInterface<NestingCase> {};

TEST_P(GuiModalNestingDeathTest, EndsTheProgramWithAFailureStatus) {
  // The threadsafe style starts the test program afresh for the child instead of carrying on from
  // a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit happens in the child process, so the test run itself goes on. The parentheses are
  // escaped because the message is matched as a regular expression.
  EXPECT_EXIT(OpenModalInside(GetParam().open), ::testing::ExitedWithCode(1),
              "GuiModalBegin\\(\\): cannot open a modal while inside a row/grid/scrollview\n");
}

INSTANTIATE_TEST_SUITE_P(
    Nesting, GuiModalNestingDeathTest,
    ::testing::Values(NestingCase{"Row", [] { GuiRowBegin(2); }},
                      NestingCase{"Grid", [] { GuiGridBegin(2); }},
                      NestingCase{"Scrollview", [] { GuiScrollviewBegin("list", 100); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Toasts -------------------------------------------------------------------------

struct ToastTimingCase {
  const char* name;
  uint32_t start;
  uint32_t elapsed;
  bool drawn;
};

class GuiToastTimingTest : public GuiFixture, public ::testing::WithParamInterface<ToastTimingCase> {};

TEST_P(GuiToastTimingTest, DrawnUpToItsDurationInclusive) {
  const ToastTimingCase& c = GetParam();
  // Set before the toast is shown, as its start time is taken from this clock.
  clockMs = c.start;
  GuiShowToast("Loaded x", 80, 160, 220, 3000, 1);
  clockMs = c.start + c.elapsed;  // wraps like the real counter
  // The body is empty: the toast is drawn by the frame itself, not by a widget call.
  Frame(2000, 2000, 0, [] {});
  EXPECT_EQ(FindText(recorder, "Loaded x") != nullptr, c.drawn);
  EXPECT_EQ(gui.toastActive, c.drawn ? 1 : 0);
}

// The limit is 3000 inclusive. Starting at 0xFFFFFC00, 3001 ms later the counter has wrapped to
// 1977, yet the unsigned difference is still 3001 and the toast is over. Starting at 0x7FFFFFFF,
// the later time has its top bit set, which signed arithmetic would read as negative.
INSTANTIATE_TEST_SUITE_P(
    Clock, GuiToastTimingTest,
    ::testing::Values(ToastTimingCase{"AtStart", 100000, 0, true},
                      ToastTimingCase{"AtDuration", 100000, 3000, true},
                      ToastTimingCase{"JustAfter", 100000, 3001, false},
                      ToastTimingCase{"AcrossTheWrapAtDuration", 0xFFFFF000u, 3000, true},
                      ToastTimingCase{"AcrossTheWrapJustAfter", 0xFFFFFC00u, 3001, false},
                      ToastTimingCase{"StartedAtTheTopBit", 0x7FFFFFFFu, 3000, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiModalTest, ToastAtTheBottom) {
  GuiShowToast("Loaded a.png", 80, 160, 220, 3000, 0);
  Frame(2000, 2000, 0, [] {});
  // The last argument of GuiShowToast was 0, which puts the bar at the bottom: 768 - 32 = 736. The
  // value 1 used elsewhere puts it at y 0.
  const TDrawCall* bar = FindRect(recorder, 0, 736, 1024, 32);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(IsRect(*bar, 0, 736, 1024, 32, 80, 160, 220));
  const TDrawCall* text = FindText(recorder, "Loaded a.png");
  ASSERT_NE(text, nullptr);
  // Twelve characters of 8 px make 96, so the text starts at 464.
  EXPECT_EQ(text->x, (1024 - 96) / 2);
  EXPECT_EQ(text->y, 744);
  EXPECT_EQ(text->state.r, 220);
}

TEST_F(GuiModalTest, SecondToastWhileOneShowsIsDropped) {
  GuiShowToast("first", 1, 2, 3, 3000, 1);
  clockMs += 1000;
  GuiShowToast("second", 4, 5, 6, 3000, 0);
  clockMs += 2000;  // 3000 after the first: still showing
  Frame(2000, 2000, 0, [] {});
  EXPECT_NE(FindText(recorder, "first"), nullptr);
  EXPECT_EQ(FindText(recorder, "second"), nullptr);
  // Place and colour are still the first toast's, so the dropped call changed neither.
  EXPECT_TRUE(IsRect(*FindRect(recorder, 0, 0, 1024, 32), 0, 0, 1024, 32, 1, 2, 3));
  // Now 3001 ms after the first toast began, one past its duration.
  clockMs += 1;
  Frame(2000, 2000, 0, [] {});  // retires the first
  GuiShowToast("second", 4, 5, 6, 3000, 0);
  Frame(2000, 2000, 0, [] {});
  EXPECT_NE(FindText(recorder, "second"), nullptr);
}

TEST_F(GuiModalTest, OverlaysStackModalThenListThenToast) {
  const std::vector<std::string> options = {"one", "two"};
  int selected = 0;
  // Requested before the modal and the list, yet expected on top, so the layers do not follow the
  // order of the calls.
  GuiShowToast("toast", 80, 160, 220, 3000, 1);
  auto body = [&] {
    GuiModalBegin("Pick", 390, 130);
    GuiDropdown("inModal", options, selected, nullptr, 1);
    GuiModalEnd();
  };
  Click(400, 360, body);  // opens the list inside the modal
  const int window = IndexOfRect(recorder, 317, 319, 390, 130);
  const int box = IndexOfRect(recorder, 325, 355, 374, 24);
  // The list's first item sits directly under the box, at 355 + 24 = 379.
  const int list = IndexOfRect(recorder, 325, 379, 374, 24);
  const int toast = IndexOfRect(recorder, 0, 0, 1024, 32);
  // With window known to be 0 or more, the chain of comparisons below also fails if a later
  // rectangle is missing, since that gives -1.
  ASSERT_GE(window, 0);
  EXPECT_GT(box, window);
  EXPECT_GT(list, box);
  EXPECT_GT(toast, list);
}

}  // namespace
