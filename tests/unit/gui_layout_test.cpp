// Where the layout engine puts widgets in plain mode, rows and grids. Every case starts
// inside the application's panel: (0, 20) 1024 wide, cursor at (4, 24).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/runtime_error.h"
#include "support/gui_fixture.h"

namespace {

// Runs short scripts of widget placements through the layout engine and compares the rectangles
// handed out and the cursor left behind. Place asks for a rectangle, reports the height and stores
// the result as a TPlaced; heights are not stored, so they show up through later y values and the
// final cursor. The parameterised test runs a script inside one frame, with the expected numbers
// in the table. Separate tests cover the drawn panel, a row inside a modal and refused column
// counts.
struct TPlaced {
  int x, y, w;
  bool operator==(const TPlaced&) const = default;
};

// Lets GoogleTest print readable rectangles on a mismatch; it sits in the namespace of TPlaced so
// that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const TPlaced& p) {
  return out << "(" << p.x << ", " << p.y << ", " << p.w << ")";
}

// A widget stand-in: takes its rectangle and reports its height, as every widget does.
void Place(std::vector<TPlaced>& placed, int span, int height) {
  TPlaced p{};
  // The rectangle has to be taken before the advance, which moves the layout on to the next cell
  // or line.
  GuiAllocRect(span, p.x, p.y, p.w, height);
  GuiAdvance(height);
  placed.push_back(p);
}

struct LayoutCase {
  const char* name;
  std::function<void(std::vector<TPlaced>&)> script;
  std::vector<TPlaced> expected;
  int cursorYAfter;
};

class GuiLayoutTest : public GuiFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(GuiLayoutTest, PlacesWidgets) {
  const LayoutCase& c = GetParam();
  std::vector<TPlaced> placed;
  int cursorY = 0;
  Frame(2000, 2000, 0, [&] {
    c.script(placed);
    // Read inside the frame body, straight after the script, while the script's layout is still
    // the current one.
    cursorY = GuiCursorY();
  });
  EXPECT_EQ(placed, c.expected);
  EXPECT_EQ(cursorY, c.cursorYAfter);
}

using P = std::vector<TPlaced>&;

INSTANTIATE_TEST_SUITE_P(
    Modes, GuiLayoutTest,
    ::testing::Values(
        LayoutCase{"PlainWidget", [](P p) { Place(p, 1, 24); }, {{8, 24, 1008}}, 52},
        LayoutCase{"PlainSpacerAddsNoSpacing",
                   [](P p) {
                     GuiSpacer(8);
                     Place(p, 1, 24);
                   },
                   {{8, 32, 1008}},
                   60},
        // Right after GuiPanelBegin the cursor is inset by spacing, so a row starts 4 px
        // further right than one begun after a plain widget.
        LayoutCase{"RowAfterPanelBegin",
                   [](P p) {
                     // Columns share the width left after the gaps: (1008 - 2 * 4) / 3 = 333 in
                     // whole pixels. They start 333 + 4 apart, at 12, 349 and 686.
                     GuiRowBegin(3);
                     Place(p, 1, 24);
                     // The tallest widget sets the row's height, so the cursor ends at 24 + 30 + 4
                     // = 58.
                     Place(p, 1, 30);
                     Place(p, 1, 24);
                     GuiRowEnd();
                   },
                   {{12, 24, 333}, {349, 24, 333}, {686, 24, 333}},
                   58},
        LayoutCase{"RowAfterPlainWidget",
                   [](P p) {
                     Place(p, 1, 24);
                     // Two columns are (1008 - 4) / 2 = 502 wide, and the second starts at 8 + 502
                     // + 4 = 514.
                     GuiRowBegin(2);
                     Place(p, 1, 24);
                     Place(p, 1, 24);
                     GuiRowEnd();
                   },
                   {{8, 24, 1008}, {8, 52, 502}, {514, 52, 502}},
                   80},
        LayoutCase{"RowOfOneIsFullWidth",
                   [](P p) {
                     GuiRowBegin(1);
                     Place(p, 1, 24);
                     GuiRowEnd();
                   },
                   {{12, 24, 1008}},
                   52},
        LayoutCase{"RowSpacerZeroSkipsAColumn",
                   [](P p) {
                     GuiRowBegin(3);
                     // Zero is a special case that uses up a whole column, where a positive size
                     // just shifts x.
                     GuiSpacer(0);
                     Place(p, 1, 24);
                     GuiRowEnd();
                   },
                   {{349, 24, 333}},
                   52},
        LayoutCase{"RowSpacerLeavesAGapAndSetsTheMinimumHeight",
                   [](P p) {
                     GuiRowBegin(3);
                     // x moves by exactly 12, with no gap added, and the column width stays 333.
                     // The spacer is taller than the widget's 10, so the row ends at 24 + 12 + 4 =
                     // 40.
                     GuiSpacer(12);
                     Place(p, 1, 10);
                     GuiRowEnd();
                   },
                   {{24, 24, 333}},
                   40},
        LayoutCase{"EmptyRowMovesBySpacingOnly",
                   [](P) {
                     GuiRowBegin(2);
                     GuiRowEnd();
                   },
                   {},
                   28},
        LayoutCase{"GridWrapsAfterTheLastColumn",
                   [](P p) {
                     GuiGridBegin(3);
                     Place(p, 1, 24);
                     Place(p, 1, 30);
                     Place(p, 1, 24);
                     // The fourth widget opens a second line below the tallest of the first: 24 +
                     // 30 + 4 = 58, then 58 + 10 + 4 = 72 at the end.
                     Place(p, 1, 10);
                     GuiGridEnd();
                   },
                   {{12, 24, 333}, {349, 24, 333}, {686, 24, 333}, {12, 58, 333}},
                   72},
        // Span 2 in the third cell jumps gridIndex from 2 to 4: the line is not counted
        // as full and the next widget lands in the second column of the same line.
        LayoutCase{"GridSpanTwoInTheLastCell",
                   [](P p) {
                     GuiGridBegin(3);
                     Place(p, 1, 24);
                     Place(p, 1, 24);
                     // The width covers two columns and the gap between them, 2 * 333 + 4 = 670,
                     // and is not cut at the panel's edge.
                     Place(p, 2, 24);
                     Place(p, 1, 24);
                     GuiGridEnd();
                   },
                   {{12, 24, 333}, {349, 24, 333}, {686, 24, 670}, {349, 24, 333}},
                   52},
        LayoutCase{"GridEndAfterAFullLineDoesNotMoveAgain",
                   [](P p) {
                     GuiGridBegin(2);
                     Place(p, 1, 24);
                     Place(p, 1, 24);
                     // The second widget filled the line and already moved the cursor to 52, so
                     // the end must add nothing.
                     GuiGridEnd();
                   },
                   {{12, 24, 502}, {518, 24, 502}},
                   52},
        LayoutCase{"GridEndAfterAPartLineMovesBelowIt",
                   [](P p) {
                     GuiGridBegin(3);
                     Place(p, 1, 40);
                     GuiGridEnd();
                   },
                   {{12, 24, 333}},
                   68}),
    [](const auto& info) { return std::string(info.param.name); });

using GuiPanelTest = GuiFixture;

TEST_F(GuiPanelTest, PanelCoversTheWindowHeightBelowItsTop) {
  Frame(2000, 2000, 0, [] {
    EXPECT_EQ(gui.cursorX, 4);
    EXPECT_EQ(gui.cursorY, 24);
  });
  const TDrawCall* border = FindRect(recorder, 0, 20, 1024, 768);
  // The fill is the border's rectangle inset by 1 px on every side, hence 1022 by 766.
  const TDrawCall* fill = FindRect(recorder, 1, 21, 1022, 766);
  ASSERT_NE(border, nullptr);
  ASSERT_NE(fill, nullptr);
  EXPECT_TRUE(IsRect(*border, 0, 20, 1024, 768, 55, 55, 61));
  EXPECT_TRUE(IsRect(*fill, 1, 21, 1022, 766, 31, 31, 31));
}

TEST_F(GuiPanelTest, RowInAModalPanelDividesItsWidth) {
  std::vector<TPlaced> placed;
  Frame(2000, 2000, 0, [&] {
    GuiModalBegin("Row", 390, 130);
    GuiRowBegin(3);
    Place(placed, 1, 24);
    GuiRowEnd();
    GuiModalEnd();
  });
  ASSERT_EQ(placed.size(), 1u);
  // Columns come from the modal's inner width: 390 - 16 = 374, then (374 - 8) / 3 = 122. The extra
  // parentheses keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(placed[0], (TPlaced{325, 355, 122}));
}

TEST_F(GuiPanelTest, RowsAndGridsNeedAtLeastOneColumn) {
  EXPECT_THROW(GuiRowBegin(0), RuntimeError);
  EXPECT_THROW(GuiGridBegin(0), RuntimeError);
  EXPECT_THROW(GuiGridBegin(-2), RuntimeError);
  // A refused row or grid leaves the layout in plain mode.
  EXPECT_EQ(gui.inRow, 0);
  EXPECT_EQ(gui.inGrid, 0);
}

}  // namespace
