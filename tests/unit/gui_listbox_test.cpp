// The list box on the recording backend. In the fixture's panel its rows are at
// x 8, 1008 wide, row i at y 24 + 24 i.
#include <string>
#include <vector>

#include "support/gui_fixture.h"

namespace {

// Drives the list box through frames and clicks and checks row colours, selection, callbacks and
// layout. List builds a frame body that ties the widget to the fixture's selected, result and
// calls; a test runs it through Frame or Click, or calls it inside a body of its own, then reads
// those members and the recording. Edge cases are a click on a shared border, a blocked click, a
// selection out of range and an empty list.
constexpr int kX = 8, kY = 24, kW = 1008, kRow = 24;
const std::vector<std::string> kItems = {"Alpha", "Beta", "Gamma"};

class ListBoxTest : public GuiFixture {
 protected:
  std::function<void()> List(const std::vector<std::string>& items = kItems) {
    // Items are copied into the body, so it can outlive a temporary such as the one in List({}).
    // The first call builds the body and a second pair of parentheses runs it.
    return [this, items] { result = GuiListBox(items, selected, [this](int i) { calls.push_back(i); }, 1); };
  }

  int selected = -1;
  // Starts at a value other than -1, which the list box returns when no row was clicked, so a body
  // that never ran is noticed.
  int result = -2;
  std::vector<int> calls;
};

TEST_F(ListBoxTest, RowsStackWithoutGapsAndTheLayoutMovesPastAllOfThem) {
  int cursorAfter = 0;
  Frame(500, 700, 0, [&] {
    List()();
    cursorAfter = gui.cursorY;
  });
  for (int i = 0; i < 3; ++i) {
    const TDrawCall* row = FindRect(recorder, kX, kY + i * kRow, kW, kRow);
    ASSERT_NE(row, nullptr) << i;
    EXPECT_TRUE(IsRect(*row, kX, kY + i * kRow, kW, kRow, 22, 22, 22)) << i;
    const TDrawCall* text = FindText(recorder, kItems[i]);
    ASSERT_NE(text, nullptr) << i;
    EXPECT_EQ(text->x, kX + 8);
    EXPECT_EQ(text->y, kY + i * kRow + 4);
  }
  EXPECT_EQ(cursorAfter, kY + 72 + 4);
  EXPECT_EQ(result, -1);
}

TEST_F(ListBoxTest, ClickSelectsOnReleaseAndCallsBackEachTime) {
  Frame(500, kY + kRow + 10, 1, List());
  EXPECT_EQ(selected, -1);  // held, not yet released
  Frame(500, kY + kRow + 10, 0, List());
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(result, 1);
  Click(500, kY + kRow + 10, List());
  EXPECT_EQ(calls, (std::vector<int>{1, 1}));
  // The mouse is still over this row, so the selected colour wins over the hover colour.
  EXPECT_TRUE(IsRect(*FindRect(recorder, kX, kY + kRow, kW, kRow), kX, kY + kRow, kW, kRow, 80, 80, 90));
}

TEST_F(ListBoxTest, BoundaryClickSelectsBothRowsInOrder) {
  // y is 24 + 48 = 72. Both rows count their edges as inside and are handled top to bottom, so the
  // lower one has the last word.
  Click(500, kY + 2 * kRow, List());  // the line shared by rows 1 and 2
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  EXPECT_EQ(selected, 2);
  // Row 1 was coloured while it was selected, before row 2 took the selection.
  EXPECT_TRUE(IsRect(*FindRect(recorder, kX, kY + kRow, kW, kRow), kX, kY + kRow, kW, kRow, 80, 80, 90));
  EXPECT_TRUE(IsRect(*FindRect(recorder, kX, kY + 2 * kRow, kW, kRow), kX, kY + 2 * kRow, kW, kRow, 80, 80, 90));
}

TEST_F(ListBoxTest, BlockedClickSelectsNothingButRowsStillHover) {
  auto blocked = [this] {
    gui.popupBlocking = 1;
    List()();
  };
  Click(500, kY + 5, blocked);
  EXPECT_EQ(selected, -1);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(IsRect(*FindRect(recorder, kX, kY, kW, kRow), kX, kY, kW, kRow, 55, 55, 61));

  Click(500, kY + 5, [this] {
    gui.popupBlocking = 1;
    gui.insideModal = 1;
    List()();
  });
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(calls, (std::vector<int>{0}));
}

TEST_F(ListBoxTest, OutOfRangeSelectionHighlightsNoRow) {
  // One value below the valid range 0 to 2 and one just above it.
  for (int outside : {-1, 3}) {
    selected = outside;
    Frame(500, kY + 5, 0, List());
    EXPECT_TRUE(IsRect(*FindRect(recorder, kX, kY, kW, kRow), kX, kY, kW, kRow, 55, 55, 61)) << outside;
    for (int i = 1; i < 3; ++i) {
      EXPECT_TRUE(IsRect(*FindRect(recorder, kX, kY + i * kRow, kW, kRow), kX, kY + i * kRow, kW, kRow, 22, 22, 22));
    }
  }
}

TEST_F(ListBoxTest, EmptyListDrawsNothingAndAdvancesBySpacing) {
  int cursorAfter = 0;
  Frame(500, kY + 5, 0, [&] {
    // The panel is already in the recording by now, so the count is compared instead of expecting
    // no calls.
    const size_t before = recorder.calls.size();
    List({})();
    EXPECT_EQ(recorder.calls.size(), before);
    cursorAfter = gui.cursorY;
  });
  EXPECT_EQ(cursorAfter, kY + 4);
  EXPECT_EQ(result, -1);
}

TEST_F(ListBoxTest, ScrollviewMeasuresEveryRow) {
  const std::vector<std::string> ten(10, "row");
  int contentH = 0;
  Frame(500, 700, 0, [&] {
    GuiScrollviewBegin("list", 100);
    GuiSpacer(30);
    List(ten)();
    contentH = gui.scrollviewContentH;
    GuiScrollviewEnd();
  });
  // Rows beyond the visible 100 px count too: 30 + 240 = 270, without the 4 px of spacing after
  // the list. That exceeds 100, so a scrollbar is needed.
  EXPECT_EQ(contentH, 30 + 10 * kRow);
  EXPECT_EQ(gui.scrollOffsets["list"].needsScrollbar, 1);
}

}  // namespace
