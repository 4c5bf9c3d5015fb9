// Dropdowns: per-id open state, the list drawn by GuiEnd, picking and closing. The box
// is the first widget of the panel, (8, 24, 1008, 24); its items start at y 48.
#include <gtest/gtest.h>

#include <vector>

#include "support/gui_fixture.h"

namespace {

const std::vector<std::string> kOptions = {"100%", "75%", "50%"};

class GuiDropdownTest : public GuiFixture {
 protected:
  void Body() {
    GuiDropdown("alpha", kOptions, selected, [this](int i) { picks.push_back(i); }, 1);
  }
  void ClickAt(int x, int y) {
    Click(x, y, [this] { Body(); });
  }
  void Open() {
    ClickAt(100, 30);
    ASSERT_TRUE(gui.activePopup);
  }

  int selected = 1;
  std::vector<int> picks;
};

TEST_F(GuiDropdownTest, ClosedBoxShowsTheSelectionAndArrow) {
  Frame(2000, 2000, 0, [this] { Body(); });
  EXPECT_TRUE(IsRect(*FindRect(recorder, 8, 24, 1008, 24), 8, 24, 1008, 24, 80, 80, 90));
  EXPECT_TRUE(IsRect(*FindRect(recorder, 9, 25, 1006, 22), 9, 25, 1006, 22, 55, 55, 61));
  const TDrawCall* caption = FindText(recorder, "75%");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->x, 16);
  EXPECT_EQ(caption->y, 28);
  const TDrawCall* arrow = FindText(recorder, "v");
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->x, 8 + 1008 - 8 - 8);
  EXPECT_FALSE(gui.activePopup);
}

TEST_F(GuiDropdownTest, OpeningClickShowsTheListInTheSameFrame) {
  Open();
  EXPECT_EQ(gui.dropdownOpenStates["alpha"], "1");
  EXPECT_TRUE(gui.justOpenedPopupId.empty());  // GuiEnd consumed it
  // Item faces: the selected one, then the rest; the mouse is on the box, not the list.
  EXPECT_TRUE(IsRect(*FindRect(recorder, 8, 48, 1008, 24), 8, 48, 1008, 24, 22, 22, 22));
  EXPECT_TRUE(IsRect(*FindRect(recorder, 8, 72, 1008, 24), 8, 72, 1008, 24, 80, 80, 90));
  EXPECT_TRUE(IsRect(*FindRect(recorder, 8, 96, 1008, 24), 8, 96, 1008, 24, 22, 22, 22));
  const TDrawCall* item = FindText(recorder, "50%");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->x, 16);
  EXPECT_EQ(item->y, 100);
  EXPECT_TRUE(picks.empty());
}

TEST_F(GuiDropdownTest, ItemUnderTheMouseIsHighlighted) {
  Open();
  Frame(100, 100, 0, [this] { Body(); });
  EXPECT_TRUE(IsRect(*FindRect(recorder, 8, 96, 1008, 24), 8, 96, 1008, 24, 55, 55, 61));
  EXPECT_EQ(gui.popupBlocking, 1);
  Frame(100, 300, 0, [this] { Body(); });
  EXPECT_EQ(gui.popupBlocking, 0);
}

struct ClickCase {
  const char* name;
  int x, y;
  int selectedAfter;
  std::vector<int> picks;
  bool openAfter;
};

class GuiDropdownClickTest : public GuiDropdownTest,
                             public ::testing::WithParamInterface<ClickCase> {};

TEST_P(GuiDropdownClickTest, SecondClick) {
  const ClickCase& c = GetParam();
  Open();
  ClickAt(c.x, c.y);
  EXPECT_EQ(selected, c.selectedAfter);
  EXPECT_EQ(picks, c.picks);
  EXPECT_EQ(bool(gui.activePopup), c.openAfter);
  EXPECT_EQ(gui.dropdownOpenStates["alpha"], c.openAfter ? "1" : "0");
}

INSTANTIATE_TEST_SUITE_P(
    OpenList, GuiDropdownClickTest,
    ::testing::Values(ClickCase{"PicksAnItem", 100, 100, 2, {2}, false},
                      ClickCase{"SharedEdgeGoesToTheUpperItem", 100, 72, 0, {0}, false},
                      ClickCase{"OutsideCloses", 100, 300, 1, {}, false},
                      ClickCase{"BoxAgainCloses", 100, 30, 1, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiDropdownTest, PickedCaptionShowsFromTheNextFrame) {
  Open();
  ClickAt(100, 100);
  Frame(2000, 2000, 0, [this] { Body(); });
  EXPECT_NE(FindText(recorder, "50%"), nullptr);
  EXPECT_EQ(FindText(recorder, "75%"), nullptr);
}

// The box's bottom edge (y 48) is also the first item's top edge: one click opens the
// list and, in the same GuiEnd, picks item 0.
TEST_F(GuiDropdownTest, ClickOnTheBottomEdgeOpensAndPicksItemZero) {
  ClickAt(100, 48);
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(picks, std::vector<int>{0});
  EXPECT_FALSE(gui.activePopup);
  EXPECT_EQ(gui.dropdownOpenStates["alpha"], "0");
}

TEST_F(GuiDropdownTest, ListOpenedBeforeAModalInTheSameFrameClosesAtOnce) {
  Click(100, 30, [this] {
    Body();
    GuiModalBegin("Error", 390, 130);
    GuiModalEnd();
  });
  EXPECT_FALSE(gui.activePopup);
  EXPECT_EQ(gui.dropdownOpenStates["alpha"], "0");
  EXPECT_EQ(selected, 1);
}

TEST_F(GuiDropdownTest, OpenStateSurvivesFramesWithoutTheCall) {
  Open();
  Frame(2000, 2000, 0, [] {});  // not called: the last list keeps being drawn
  EXPECT_NE(FindText(recorder, "100%"), nullptr);
  Click(2000, 2000, [] {});  // a click elsewhere closes it
  EXPECT_FALSE(gui.activePopup);
  EXPECT_EQ(gui.dropdownOpenStates["alpha"], "0");
}

TEST_F(GuiDropdownTest, SelectionOutsideTheOptionsShowsNoCaption) {
  selected = 7;
  Open();
  EXPECT_EQ(FindText(recorder, "100%")->y, 52);  // only the list's captions are drawn
  EXPECT_EQ(recorder.Of(TDrawOp::Text).size(), 1u + 3u);  // arrow and three items
  for (float y : {48.0f, 72.0f, 96.0f}) {
    EXPECT_FALSE(IsRect(*FindRect(recorder, 8, y, 1008, 24), 8, y, 1008, 24, 80, 80, 90));
  }
}

// Two lists open at once: the one called last is shown; closing it uncovers the other.
TEST_F(GuiDropdownTest, LastOpenDropdownOwnsTheList) {
  const std::vector<std::string> other = {"0 deg", "90 deg"};
  int rotation = 0;
  auto body = [&] {
    Body();
    GuiDropdown("Rotate0", other, rotation, nullptr, 1);
  };
  gui.dropdownOpenStates["alpha"] = "1";
  gui.dropdownOpenStates["Rotate0"] = "1";
  Frame(2000, 2000, 0, body);
  ASSERT_TRUE(gui.activePopup);
  EXPECT_EQ(gui.activePopup->id, "Rotate0");
  Click(2000, 2000, body);
  EXPECT_EQ(gui.dropdownOpenStates["Rotate0"], "0");
  EXPECT_EQ(gui.dropdownOpenStates["alpha"], "1");
  Frame(2000, 2000, 0, body);
  ASSERT_TRUE(gui.activePopup);
  EXPECT_EQ(gui.activePopup->id, "alpha");
}

}  // namespace
