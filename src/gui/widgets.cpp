#include "gui/widgets.h"

#include <algorithm>

#include "gui/button_parts.h"
#include "gui/frame.h"
#include "gui/layout.h"
#include "gui/state.h"
#include "platform/draw.h"

namespace {
constexpr int kTabUnderlineHeight = 3;
}  // namespace

// Captions are centred in their box with truncating division, as every widget does.
void GuiDrawCentredCaption(const std::string& text, int x, int y, int w, int h) {
  GuiSetColor(*gui.textColor);
  GuiDrawText(text, x + (w - TextWidth(text)) / 2, y + (h - TextHeight(text)) / 2);
}

std::string GuiFitText(const std::string& text, int width) {
  if (TextWidth(text) <= width) return text;
  std::string shortened = text;
  while (!shortened.empty() && TextWidth(shortened + "...") > width) shortened.pop_back();
  return shortened + "...";
}

void GuiLabel(const std::string& text, int centerX, int centerY, int span) {
  const int h = gui.widgetHeight;
  int x = 0, y = 0, w = 0;
  GuiAllocRect(span, x, y, w, h);
  const int tw = TextWidth(text);
  const int th = TextHeight(text);
  const int tx = centerX ? x + (w - tw) / 2 : x;
  const int ty = centerY ? y + (h - th) / 2 : y;
  GuiSetColor(*gui.textColor);
  GuiDrawText(text, tx, ty);
  // A label taller than a widget line pushes the layout down by its own height.
  const int lineHeight = std::max(gui.widgetHeight, th);
  GuiExtendScrollContent(lineHeight);
  GuiAdvance(lineHeight);
}

// Clicks happen on release over the button, wherever the press began. A blocked button
// still flashes white in its release frame so the user sees the click landed somewhere.
int GuiButton(const std::string& text, int secondaryStyle, int span) {
  const int h = gui.widgetHeight;
  int x = 0, y = 0, w = 0;
  GuiAllocRect(span, x, y, w, h);
  const bool over = GuiMouseInBox(x, y, w, h);
  const bool clicked = over && GuiIsClick();
  if (clicked) {
    GuiSetColor(255, 255, 255);
  } else if (over) {
    GuiSetColor(secondaryStyle ? *gui.secondaryAccentColor : *gui.primaryAccentColor);
  } else {
    GuiSetColor(secondaryStyle ? *gui.secondaryColor : *gui.primaryColor);
  }
  GuiDrawRect(x, y, w, h);
  GuiDrawCentredCaption(text, x, y, w, h);
  GuiAdvance(h);
  return clicked && !GuiIsBlocked() ? 1 : 0;
}

int GuiCheckbox(const std::string& text, int& value, int span) {
  const int s = gui.widgetHeight;
  int x = 0, y = 0, w = 0;
  GuiAllocRect(span, x, y, w, s);
  // Only the square reacts; the caption beside it does not.
  const int clicked = GuiMouseInBox(x, y, s, s) && GuiIsClick() ? 1 : 0;
  if (clicked && !GuiIsBlocked()) value = value == 0 ? 1 : 0;
  GuiSetColor(*gui.secondaryColor);
  GuiDrawRect(x + 2, y + 2, s - 4, s - 4);
  if (value != 0) {
    GuiSetColor(*gui.primaryAccentColor);
    GuiDrawRect(x + 4, y + 4, s - 8, s - 8);
  }
  GuiSetColor(*gui.textColor);
  GuiDrawText(text, x + s + 8, y + (s - TextHeight(text)) / 2);
  GuiAdvance(s);
  return clicked;
}

// Tabs are handled one after another, so in the frame of a click the tabs drawn before
// the clicked one still show the old selection; the new one shows from then on.
int GuiTabs(const std::vector<std::string>& labels, int& selected, int span) {
  const int n = static_cast<int>(labels.size());
  if (n == 0) return -1;
  const int h = gui.widgetHeight;
  int x = 0, y = 0, w = 0;
  GuiAllocRect(span, x, y, w, h);
  const int tabW = (w - (n - 1) * gui.spacing) / n;
  for (int i = 0; i < n; ++i) {
    const int tabX = x + i * (tabW + gui.spacing);
    const bool over = GuiMouseInBox(tabX, y, tabW, h);
    if (over && GuiIsClick() && !GuiIsBlocked()) selected = i;
    if (selected == i) {
      GuiSetColor(*gui.secondaryColor);
    } else if (over) {
      GuiSetColor(*gui.secondaryAccentColor);
    } else {
      GuiSetColor(*gui.backgroundColorDark);
    }
    GuiDrawRect(tabX, y, tabW, h);
    GuiDrawCentredCaption(labels[i], tabX, y, tabW, h);
    if (selected == i) {
      GuiSetColor(*gui.primaryColor);
      GuiDrawRect(tabX, y + h - kTabUnderlineHeight, tabW, kTabUnderlineHeight);
    }
  }
  GuiAdvance(h);
  return selected;
}
