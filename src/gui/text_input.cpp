#include "gui/text_input.h"

#include <cstdint>

#include "gui/frame.h"
#include "gui/layout.h"
#include "gui/state.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/input.h"

// Focus, frame by frame (the click is the release frame):
//   click on the field        focus moves here, the caret blink restarts (shown).
//   focused frames            every waiting character is taken and applied in order.
//   click outside, called     focus is dropped and the callback gets the final text.
//   frames not called         focus stays; characters typed meanwhile are not taken, and
//                             the input layer forgets them after a frame.
// When one click moves focus from field A to field B, A's callback runs only if A is
// called before B in that frame: afterwards A no longer holds the focus to lose.

namespace {
constexpr int kBackspace = 8;
constexpr int kFirstPrintable = 32;
constexpr int kLastPrintable = 126;
constexpr int kCaretHalfPeriodMs = 500;
constexpr int kTextInset = 4;

void ApplyTypedCharacter(int code, std::string& text, int maxLength) {
  if (code == kBackspace) {
    // The last character whole: a path shown in the field may hold UTF-8 sequences.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
  } else if (code >= kFirstPrintable && code <= kLastPrintable) {
    if (static_cast<int>(text.size()) < maxLength) text.push_back(static_cast<char>(code));
  }
  // Anything else (Enter, Tab, codes beyond 7-bit ASCII) is taken and dropped.
}

// The caret shows during the even half-periods since focus. The clock wraps, so the
// age is a 32-bit signed difference of two readings.
bool CaretVisible() {
  const int32_t age =
      static_cast<int32_t>(timeGetTime() - static_cast<uint32_t>(gui.inputCursorTimer));
  return (age / kCaretHalfPeriodMs) % 2 == 0;
}
}  // namespace

std::string GuiTextInput(const std::string& id, std::string& text, int maxLength,
                         std::function<void(const std::string&)> callback, int span, const std::string& hint) {
  const int h = gui.widgetHeight;
  int x = 0, y = 0, w = 0;
  GuiAllocRect(span, x, y, w, h);
  const bool over = GuiMouseInBox(x, y, w, h);
  const bool blocked = GuiIsBlocked();

  if (over && !blocked) {
    gui.guiMouseOver = 1;
    if (GuiIsClick()) {
      gui.activeInputId = id;
      gui.inputCursorTimer = static_cast<int>(timeGetTime());
    }
  }
  if (!over && !blocked && GuiIsClick() && gui.activeInputId == id) {
    gui.activeInputId.clear();
    if (callback) callback(text);
  }

  const bool focused = gui.activeInputId == id;
  if (focused) {
    for (int code = NextTypedChar(); code != 0; code = NextTypedChar()) {
      ApplyTypedCharacter(code, text, maxLength);
    }
  }

  GuiSetColor(focused ? *gui.secondaryAccentColor : *gui.secondaryColor);
  GuiDrawRect(x, y, w, h);
  GuiSetColor(*gui.backgroundColorDark);
  GuiDrawRect(x + 1, y + 1, w - 2, h - 2);
  if (text.empty() && !focused && !hint.empty()) {
    GuiSetColor(*gui.secondaryColor);
    GuiDrawText(hint, x + kTextInset, y + (h - TextHeight(hint)) / 2);
  }
  GuiSetColor(*gui.textColor);
  GuiDrawText(text, x + kTextInset, y + (h - TextHeight(text)) / 2);
  if (focused && CaretVisible()) {
    GuiDrawRect(x + kTextInset + TextWidth(text), y + 4, 2, h - 8);
  }
  GuiAdvance(h);
  return text;
}
