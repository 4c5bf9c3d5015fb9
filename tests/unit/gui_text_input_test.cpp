// Text fields: focus by id, typing from the character queue, the blinking caret and the
// callback on losing focus. The first field sits at (8, 24, 1008, 24); its text starts
// at x 12 and the caret at 12 + 8 per character.
#include <gtest/gtest.h>

#include <vector>

#include "platform/input.h"
#include "support/gui_fixture.h"

namespace {

constexpr int kBackspace = 8;

void Type(const std::string& chars) {
  for (char c : chars) FeedTypedChar(static_cast<unsigned char>(c));
}

class GuiTextInputTest : public GuiFixture {
 protected:
  void Body(int maxLength = 64) {
    GuiTextInput("path", text, maxLength, [this](const std::string& t) { callbacks.push_back(t); }, 1);
  }
  void Focus() {
    Click(100, 30, [this] { Body(); });
    ASSERT_EQ(gui.activeInputId, "path");
  }
  const TDrawCall* Caret() const {
    for (const TDrawCall& call : recorder.calls) {
      if (call.op == TDrawOp::Rect && call.y == 28 && call.w == 2 && call.h == 16) return &call;
    }
    return nullptr;
  }

  std::string text;
  std::vector<std::string> callbacks;
};

TEST_F(GuiTextInputTest, ClickFocusesAndShowsTheCaretAtOnce) {
  Focus();
  const TDrawCall* caret = Caret();
  ASSERT_NE(caret, nullptr);
  EXPECT_TRUE(IsRect(*caret, 12, 28, 2, 16, 220, 220, 220));
  EXPECT_TRUE(IsRect(*FindRect(recorder, 8, 24, 1008, 24), 8, 24, 1008, 24, 80, 80, 90));
  EXPECT_TRUE(IsRect(*FindRect(recorder, 9, 25, 1006, 22), 9, 25, 1006, 22, 22, 22, 22));
  EXPECT_EQ(GuiIsMouseOver(), 1);
}

TEST_F(GuiTextInputTest, UnfocusedFieldTakesNoCharacters) {
  Type("ab");
  Frame(100, 30, 0, [this] { Body(); });
  EXPECT_EQ(text, "");
  EXPECT_EQ(Caret(), nullptr);
  EXPECT_TRUE(IsRect(*FindRect(recorder, 8, 24, 1008, 24), 8, 24, 1008, 24, 55, 55, 61));
  Focus();  // the waiting characters are taken once the field has focus
  EXPECT_EQ(text, "ab");
}

TEST_F(GuiTextInputTest, ThreeCharactersInOneFrameMoveTheCaret24Pixels) {
  Focus();
  const float before = Caret()->x;
  Type("abc");
  Frame(100, 30, 0, [this] { Body(); });
  EXPECT_EQ(text, "abc");
  ASSERT_NE(Caret(), nullptr);
  EXPECT_EQ(Caret()->x, before + 24);
  EXPECT_EQ(NextTypedChar(), 0);  // the queue was drained
  const TDrawCall* drawn = FindText(recorder, "abc");
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->x, 12);
  EXPECT_EQ(drawn->y, 28);
}

struct EditCase {
  const char* name;
  std::string start;
  std::vector<int> codes;
  int maxLength;
  std::string expected;
};

class GuiTextEditTest : public GuiTextInputTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(GuiTextEditTest, AppliesTheQueue) {
  const EditCase& c = GetParam();
  text = c.start;
  Click(100, 30, [&] { Body(c.maxLength); });
  for (int code : c.codes) FeedTypedChar(code);
  std::string returned;
  Frame(100, 30, 0, [&] {
    returned = GuiTextInput("path", text, c.maxLength, nullptr, 1);
  });
  EXPECT_EQ(text, c.expected);
  EXPECT_EQ(returned, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Queue, GuiTextEditTest,
    ::testing::Values(
        EditCase{"BackspaceOnEmptyDoesNothing", "", {kBackspace}, 10, ""},
        EditCase{"BackspaceThenLetterReplaces", "abc", {kBackspace, 'x'}, 10, "abx"},
        // A path shown in the field may hold UTF-8: backspace takes a whole character.
        EditCase{"BackspaceTakesAWholeUtf8Character", "t\xc3\xb4\xe2\x9c\x93", {kBackspace, kBackspace}, 10, "t"},
        EditCase{"MaxLengthKeepsTheFirstOfTwo", "ab", {'c', 'd'}, 3, "abc"},
        EditCase{"ZeroMaxLengthStillDeletes", "ab", {'c', kBackspace}, 0, "a"},
        EditCase{"OnlyPrintableAscii", "", {'a', 13, 9, 127, 200, '~', ' '}, 10, "a~ "}),
    [](const auto& info) { return std::string(info.param.name); });

struct CaretCase {
  const char* name;
  uint32_t sinceFocus;
  bool visible;
};

class GuiCaretBlinkTest : public GuiTextInputTest, public ::testing::WithParamInterface<CaretCase> {};

TEST_P(GuiCaretBlinkTest, BlinksEveryHalfSecond) {
  const CaretCase& c = GetParam();
  clockMs = 0xFFFFFF00u;  // the blink must survive the counter's wrap
  Focus();
  clockMs += c.sinceFocus;
  Type("z");  // typing does not restart the blink
  Frame(100, 30, 0, [this] { Body(); });
  EXPECT_EQ(Caret() != nullptr, c.visible);
}

INSTANTIATE_TEST_SUITE_P(Clock, GuiCaretBlinkTest,
                         ::testing::Values(CaretCase{"At0", 0, true}, CaretCase{"At499", 499, true},
                                           CaretCase{"At500", 500, false},
                                           CaretCase{"At999", 999, false},
                                           CaretCase{"At1000", 1000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiTextInputTest, ClickElsewhereUnfocusesAndCallsBackOnce) {
  Focus();
  Type("ab");
  Frame(100, 30, 0, [this] { Body(); });
  Click(100, 300, [this] { Body(); });
  EXPECT_TRUE(gui.activeInputId.empty());
  EXPECT_EQ(callbacks, std::vector<std::string>{"ab"});
  Click(100, 400, [this] { Body(); });
  EXPECT_EQ(callbacks.size(), 1u);
}

// Field A and field B, called in either order; the click lands on B wherever the
// layout put it. A's callback runs only if A is called first and still holds focus.
struct FocusMoveCase {
  const char* name;
  bool aFirst;
  std::vector<std::string> aCallbacks;
};

class GuiFocusMoveTest : public GuiFixture, public ::testing::WithParamInterface<FocusMoveCase> {};

TEST_P(GuiFocusMoveTest, MovesFocusToB) {
  const FocusMoveCase& c = GetParam();
  std::string a = "one", b;
  std::vector<std::string> aCalls, bCalls;
  auto body = [&] {
    auto fieldA = [&] { GuiTextInput("A", a, 10, [&](const std::string& t) { aCalls.push_back(t); }, 1); };
    auto fieldB = [&] { GuiTextInput("B", b, 10, [&](const std::string& t) { bCalls.push_back(t); }, 1); };
    if (c.aFirst) {
      fieldA();
      fieldB();
    } else {
      fieldB();
      fieldA();
    }
  };
  const int aY = c.aFirst ? 30 : 58;
  const int bY = c.aFirst ? 58 : 30;
  Click(100, aY, body);
  ASSERT_EQ(gui.activeInputId, "A");
  Click(100, bY, body);
  EXPECT_EQ(gui.activeInputId, "B");
  EXPECT_EQ(aCalls, c.aCallbacks);
  EXPECT_TRUE(bCalls.empty());
  Type("x");
  Frame(100, bY, 0, body);
  EXPECT_EQ(b, "x");
  EXPECT_EQ(a, "one");
}

INSTANTIATE_TEST_SUITE_P(CallOrder, GuiFocusMoveTest,
                         ::testing::Values(FocusMoveCase{"ACalledFirst", true, {"one"}},
                                           FocusMoveCase{"BCalledFirst", false, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// An open dropdown list covering the field: clicks on it neither focus nor unfocus the
// field, but typed keys still reach a focused field.
TEST_F(GuiTextInputTest, OpenListBlocksClicksButNotKeys) {
  const std::vector<std::string> options = {"a", "b", "c"};
  int selected = 0;
  std::string other;
  auto body = [&] {
    GuiDropdown("list", options, selected, nullptr, 1);
    GuiTextInput("under", other, 10, nullptr, 1);  // y 52, under the list's first item
  };
  Click(100, 30, body);
  Frame(100, 60, 1, body);
  Frame(100, 60, 0, body);  // blocked: the list takes the click
  EXPECT_TRUE(gui.activeInputId.empty());

  Click(100, 60, body);  // the list is closed now: the field takes focus
  EXPECT_EQ(gui.activeInputId, "under");
}

TEST_F(GuiTextInputTest, FocusedFieldUnderAnOpenListKeepsFocusAndTakesKeys) {
  const std::vector<std::string> options = {"a", "b", "c"};
  int selected = 0;
  std::string other;
  int callbacksSeen = 0;
  auto body = [&] {
    GuiDropdown("list", options, selected, nullptr, 1);
    GuiTextInput("under", other, 10, [&](const std::string&) { ++callbacksSeen; }, 1);
  };
  Click(100, 60, body);
  ASSERT_EQ(gui.activeInputId, "under");
  // Opening the list by a click would take the field's focus (a click outside it), so
  // the list is opened through its stored state.
  gui.dropdownOpenStates["list"] = "1";
  Frame(100, 100, 1, body);  // over the list: blocking from here on
  ASSERT_EQ(gui.popupBlocking, 1);
  Type("k");
  Frame(100, 100, 0, body);  // blocked click outside the field: focus stays
  EXPECT_EQ(gui.activeInputId, "under");
  EXPECT_EQ(callbacksSeen, 0);
  EXPECT_EQ(other, "k");
}

}  // namespace

namespace {

// The hint shows, in the border's colour, only while the field is empty and not focused.
TEST_F(GuiTextInputTest, TheHintShowsOnlyInAnEmptyFieldNotBeingTypedIn) {
  const struct {
    const char* name;
    std::string text;
    bool focused;
    bool hinted;
  } cases[] = {{"empty", "", false, true}, {"typed in", "", true, false}, {"filled", "R1", false, false}};
  for (const auto& c : cases) {
    gui.activeInputId = c.focused ? "pin" : "";
    std::string value = c.text;
    Frame(900, 300, 0, [&] { GuiTextInput("pin", value, 16, nullptr, 1, "pin (U3.7)"); });
    const TDrawCall* hint = FindText(recorder, "pin (U3.7)");
    EXPECT_EQ(hint != nullptr, c.hinted) << c.name;
    if (hint) {
      EXPECT_EQ(hint->state.r, gui.secondaryColor->r) << c.name;
    }
  }
}

}  // namespace
