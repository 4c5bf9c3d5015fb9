// Labels, buttons, checkboxes and tabs: click on release, hover colours, blocking.
// The first widget of the application's panel sits at (8, 24), 1008 x 24.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gui_fixture.h"

namespace {

using GuiWidgetsTest = GuiFixture;

// Mouse positions for two frames in a row, button down and then up, with the value GuiButton must
// return in the second one.
struct ButtonClickCase {
  // Becomes part of the test's name through the lambda at the instantiation, so it must be unique
  // in its list and hold only letters, digits and underscores.
  const char* name;
  int pressX, pressY;
  int releaseX, releaseY;
  int expected;
};

class GuiButtonClickTest : public GuiFixture,
                           public ::testing::WithParamInterface<ButtonClickCase> {};

TEST_P(GuiButtonClickTest, ClickIsARelease) {
  const ButtonClickCase& c = GetParam();
  // Starts at -1, a value no case expects, so a body that never ran can't pass for a button that
  // returned 0.
  int result = -1;
  Frame(c.pressX, c.pressY, 1, [&] { result = GuiButton("Go", 0, 1); });
  EXPECT_EQ(result, 0);
  Frame(c.releaseX, c.releaseY, 0, [&] { result = GuiButton("Go", 0, 1); });
  EXPECT_EQ(result, c.expected);
}

// OffThenOn expects a click although the press was elsewhere: only the release position counts.
// The face's far edges belong to it: 8 + 1008 = 1016 and 24 + 24 = 48 still hit, while x 1017
// misses.
INSTANTIATE_TEST_SUITE_P(
    PressAndRelease, GuiButtonClickTest,
    ::testing::Values(ButtonClickCase{"OnAndOn", 100, 30, 100, 30, 1},
                      ButtonClickCase{"OnThenOff", 100, 30, 100, 200, 0},
                      ButtonClickCase{"OffThenOn", 100, 200, 100, 30, 1},
                      ButtonClickCase{"BottomRightCorner", 1016, 48, 1016, 48, 1},
                      ButtonClickCase{"JustPastTheRightEdge", 1017, 30, 1017, 30, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The mouse stays at x 100, so mouseY alone decides whether it is over the button: 30 lies within
// 24..48, 200 is below it. r, g, b is the face colour expected.
struct ButtonFaceCase {
  const char* name;
  int secondaryStyle;
  int mouseY;
  int mouseDown;
  int r, g, b;
};

class GuiButtonFaceTest : public GuiFixture, public ::testing::WithParamInterface<ButtonFaceCase> {};

TEST_P(GuiButtonFaceTest, FaceColour) {
  const ButtonFaceCase& c = GetParam();
  Frame(100, c.mouseY, c.mouseDown, [&] { GuiButton("Face", c.secondaryStyle, 1); });
  const TDrawCall* face = FindRect(recorder, 8, 24, 1008, 24);
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(IsRect(*face, 8, 24, 1008, 24, c.r, c.g, c.b));
  const TDrawCall* caption = FindText(recorder, "Face");
  ASSERT_NE(caption, nullptr);
  // Four characters of 8 pixels make 32, so the caption starts at 8 + 976 / 2 = 496.
  EXPECT_EQ(caption->x, 8 + (1008 - 32) / 2);
  EXPECT_EQ(caption->y, 28);
  EXPECT_EQ(caption->state.r, 220);
}

// Hover and held expect the same colour: holding the mouse button down gives the face no look of
// its own.
INSTANTIATE_TEST_SUITE_P(
    Styles, GuiButtonFaceTest,
    ::testing::Values(ButtonFaceCase{"PrimaryAtRest", 0, 200, 0, 55, 95, 125},
                      ButtonFaceCase{"PrimaryHover", 0, 30, 0, 76, 114, 143},
                      ButtonFaceCase{"PrimaryHeld", 0, 30, 1, 76, 114, 143},
                      ButtonFaceCase{"SecondaryAtRest", 1, 200, 0, 55, 55, 61},
                      ButtonFaceCase{"SecondaryHover", 1, 30, 0, 80, 80, 90}),
    [](const auto& info) { return std::string(info.param.name); });

// After Click the recorder and result hold the release frame. The mouse then rests on the button
// with nothing pressed, so the next frame must return 0 and fall back to the hover colour, not the
// rest colour.
TEST_F(GuiWidgetsTest, ButtonIsWhiteOnlyInItsClickFrame) {
  int result = -1;
  Click(100, 30, [&] { result = GuiButton("Go", 0, 1); });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(IsRect(*FindRect(recorder, 8, 24, 1008, 24), 8, 24, 1008, 24, 255, 255, 255));
  Frame(100, 30, 0, [&] { result = GuiButton("Go", 0, 1); });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(IsRect(*FindRect(recorder, 8, 24, 1008, 24), 8, 24, 1008, 24, 76, 114, 143));
}

// returned is 1 in the frame that toggles; valueAfter is the caller's variable afterwards, which
// starts at 0.
struct CheckboxCase {
  const char* name;
  int clickX, clickY;
  int returned;
  int valueAfter;
};

class GuiCheckboxTest : public GuiFixture, public ::testing::WithParamInterface<CheckboxCase> {};

TEST_P(GuiCheckboxTest, OnlyTheSquareToggles) {
  const CheckboxCase& c = GetParam();
  int value = 0;
  int result = -1;
  Click(c.clickX, c.clickY, [&] { result = GuiCheckbox("Option", value, 1); });
  EXPECT_EQ(result, c.returned);
  EXPECT_EQ(value, c.valueAfter);
  // The toggle is written before drawing, so the check mark shows in the click frame.
  EXPECT_EQ(FindRect(recorder, 12, 28, 16, 16) != nullptr, c.valueAfter == 1);
}

// The area that toggles is larger than the box drawn: a click at (32, 48) counts, though the box
// covers only 10..30 by 26..46. The caption is not part of it.
INSTANTIATE_TEST_SUITE_P(Square, GuiCheckboxTest,
                         ::testing::Values(CheckboxCase{"Inside", 20, 36, 1, 1},
                                           CheckboxCase{"RightAndBottomEdge", 32, 48, 1, 1},
                                           CheckboxCase{"Caption", 60, 36, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiWidgetsTest, CheckboxDrawsBoxMarkAndCaption) {
  int value = 5;  // any non-zero value counts as set
  Frame(2000, 2000, 0, [&] { GuiCheckbox("Option", value, 1); });
  EXPECT_TRUE(IsRect(*FindRect(recorder, 10, 26, 20, 20), 10, 26, 20, 20, 55, 55, 61));
  EXPECT_TRUE(IsRect(*FindRect(recorder, 12, 28, 16, 16), 12, 28, 16, 16, 76, 114, 143));
  const TDrawCall* caption = FindText(recorder, "Option");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->x, 40);
  EXPECT_EQ(caption->y, 28);
  // Clearing a set box must store 0 whatever non-zero value was there, so 5 becomes 0.
  Click(20, 36, [&] { GuiCheckbox("Option", value, 1); });
  EXPECT_EQ(value, 0);
}

TEST_F(GuiWidgetsTest, LabelsAlignAndMoveTheCursorByALine) {
  int cursorAfter = 0;
  Frame(2000, 2000, 0, [&] {
    GuiLabel("left", 0, 1, 1);
    GuiLabel("centre", 1, 0, 1);
    cursorAfter = GuiCursorY();
  });
  const TDrawCall* left = FindText(recorder, "left");
  const TDrawCall* centre = FindText(recorder, "centre");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(left->x, 8);
  EXPECT_EQ(left->y, 28);
  // Six characters make 48 pixels, so x is 8 + 960 / 2 = 488.
  EXPECT_EQ(centre->x, 8 + (1008 - 48) / 2);
  // The second line starts at 24 + 28 = 52 and this text sits right at its top, while the first
  // label's text is 4 below the top of its line. Both still advance the cursor by 28, to 80.
  EXPECT_EQ(centre->y, 52);
  EXPECT_EQ(cursorAfter, 24 + 2 * 28);
}

struct CaptionCase {
  const char* name;
  std::string caption;
  int width;  // 8 per character of codes 32..127, 0 for a control code; UTF-8 by its glyphs
};

class GuiCaptionTest : public GuiFixture, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(GuiCaptionTest, CaptionIsCentredByItsMeasuredWidth) {
  const CaptionCase& c = GetParam();
  Frame(2000, 2000, 0, [&] { GuiButton(c.caption, 0, 1); });
  EXPECT_EQ(TextWidth(c.caption), c.width);
  // The text is looked up by its original bytes, so even a caption that measures 0 must reach the
  // recorder unchanged; that one starts at 8 + 1008 / 2 = 512.
  const TDrawCall* text = FindText(recorder, c.caption);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->x, 8 + (1008 - c.width) / 2);
  EXPECT_EQ(text->y, 24 + (24 - 16) / 2);
}

// The literal in DeleteBetween is split because a hex escape takes every hex digit after it, and B
// is one. WideGlyph is a 16-pixel glyph plus four characters of 8, which gives 48.
INSTANTIATE_TEST_SUITE_P(
    Codes, GuiCaptionTest,
    ::testing::Values(CaptionCase{"Printable", "Ok", 16}, CaptionCase{"SpaceAndTilde", " ~", 16},
                      CaptionCase{"Delete", "\x7f", 8}, CaptionCase{"DeleteBetween", "A\x7f" "B", 24},
                      CaptionCase{"ControlCode", "A\tB", 16},
                      // UTF-8 counts characters with their glyphs' widths, not bytes.
                      CaptionCase{"AccentedLetter", "t\xc3\xb4p", 24}, CaptionCase{"WideGlyph", "\xe2\x9c\x93.jpg", 48},
                      CaptionCase{"CombiningMark", "e\xcc\x81", 8}, CaptionCase{"ControlAboveAscii", "\xc2\x85", 0},
                      // Bytes that are no UTF-8, and characters beyond the basic plane, show
                      // as the replacement character (8 wide), one per byte or character.
                      CaptionCase{"NotUtf8", "\x80\xff", 16}, CaptionCase{"CutShort", "\xe2\x9c", 16},
                      CaptionCase{"Overlong", "\xc0\xaf", 16}, CaptionCase{"BeyondBasicPlane", "\xf0\x9f\x98\x80", 8}),
    [](const auto& info) { return std::string(info.param.name); });

const std::vector<std::string> kTabLabels = {"Image A", "Image B", "Blend"};

// Two gaps of 4 leave 1000 pixels for three tabs, 333 each after rounding down. Tabs therefore
// start 337 apart, at 8, 345 and 682, and the last ends at 1015, one pixel short of the panel's
// widget width.
TEST_F(GuiWidgetsTest, ThreeTabsShareTheBar) {
  int selected = 1;
  Frame(2000, 2000, 0, [&] { GuiTabs(kTabLabels, selected, 1); });
  EXPECT_TRUE(IsRect(*FindRect(recorder, 8, 24, 333, 24), 8, 24, 333, 24, 22, 22, 22));
  EXPECT_TRUE(IsRect(*FindRect(recorder, 345, 24, 333, 24), 345, 24, 333, 24, 55, 55, 61));
  EXPECT_TRUE(IsRect(*FindRect(recorder, 682, 24, 333, 24), 682, 24, 333, 24, 22, 22, 22));
  // Only the selected tab is underlined, along its bottom edge.
  EXPECT_TRUE(IsRect(*FindRect(recorder, 345, 45, 333, 3), 345, 45, 333, 3, 55, 95, 125));
  EXPECT_EQ(FindRect(recorder, 8, 45, 333, 3), nullptr);
  const TDrawCall* caption = FindText(recorder, "Blend");
  ASSERT_NE(caption, nullptr);
  // The division is in integers: 293 / 2 gives 146, so the caption starts at 828.
  EXPECT_EQ(caption->x, 682 + (333 - 40) / 2);
}

TEST_F(GuiWidgetsTest, TabUnderTheMouseLightensUnlessSelected) {
  int selected = 0;
  Frame(700, 30, 0, [&] { GuiTabs(kTabLabels, selected, 1); });
  EXPECT_TRUE(IsRect(*FindRect(recorder, 682, 24, 333, 24), 682, 24, 333, 24, 80, 80, 90));
}

// Tabs are handled and drawn one after another. Tab 0 is drawn while selected is still 0, then tab
// 2 takes the click and draws itself as selected, so both underlines appear in that frame. The
// following frame shows only the new one.
TEST_F(GuiWidgetsTest, ClickedTabWinsButEarlierTabsShowTheOldSelectionForAFrame) {
  int selected = 0;
  int result = -1;
  Click(700, 30, [&] { result = GuiTabs(kTabLabels, selected, 1); });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(selected, 2);
  EXPECT_NE(FindRect(recorder, 8, 45, 333, 3), nullptr);
  EXPECT_NE(FindRect(recorder, 682, 45, 333, 3), nullptr);
  Frame(700, 30, 0, [&] { GuiTabs(kTabLabels, selected, 1); });
  EXPECT_EQ(FindRect(recorder, 8, 45, 333, 3), nullptr);
}

// With no tabs the call must return -1, and it must leave the cursor where it was, so no empty
// line appears in the layout.
TEST_F(GuiWidgetsTest, TabsWithoutLabelsDrawNothing) {
  int selected = 0;
  int result = 0;
  int cursorBefore = 0, cursorAfter = 0;
  Frame(2000, 2000, 0, [&] {
    cursorBefore = GuiCursorY();
    result = GuiTabs({}, selected, 1);
    cursorAfter = GuiCursorY();
  });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(cursorAfter, cursorBefore);
}

// A dropdown on the first line whose open list (y 48..72 for its one item) covers a
// button and a checkbox on the second line.
TEST_F(GuiWidgetsTest, WidgetsUnderAnOpenListAreBlocked) {
  const std::vector<std::string> options = {"only"};
  int selected = 0;
  int checked = 0;
  int button = -1, checkbox = -1;
  // The row splits 1008 into two columns of 502 with a gap of 4: the button at x 8, the checkbox
  // at x 514, both from y 52. They overlap the list in y 52..72, so probes at y 55 hit both.
  auto body = [&] {
    GuiDropdown("list", options, selected, nullptr, 1);
    GuiRowBegin(2);
    button = GuiButton("under", 0, 1);
    checkbox = GuiCheckbox("under", checked, 1);
    GuiRowEnd();
  };
  // The click on the list picks its item in GuiEnd and closes it, so each probe
  // opens the list first.
  auto clickThroughList = [&](int x, int y) {
    Click(100, 30, body);
    // A failed ASSERT leaves only this lambda, not the test, and works here because the lambda
    // returns nothing.
    ASSERT_TRUE(gui.activePopup);
    Frame(x, y, 1, body);  // rests on the list: GuiEnd sets popupBlocking
    EXPECT_EQ(gui.popupBlocking, 1);
    // The release must come in a frame after the one that set popupBlocking, since the widgets run
    // before GuiEnd does.
    Frame(x, y, 0, body);
    EXPECT_FALSE(gui.activePopup);
  };
  clickThroughList(520, 55);
  EXPECT_EQ(checkbox, 1);  // the click is seen...
  EXPECT_EQ(checked, 0);   // ...but not acted on
  clickThroughList(100, 55);
  // The button behaves the other way round from the checkbox: it returns 0 for the blocked click,
  // yet its face still turns white in that frame.
  EXPECT_EQ(button, 0);
  EXPECT_TRUE(IsRect(*FindRect(recorder, 8, 52, 502, 24), 8, 52, 502, 24, 255, 255, 255));
}

}  // namespace
