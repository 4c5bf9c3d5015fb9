#include "gui/buttons.h"

#include <algorithm>

#include "gui/button_parts.h"
#include "gui/frame.h"
#include "gui/layout.h"
#include "gui/state.h"
#include "platform/draw.h"

namespace {
constexpr int kHoverLighten = 20;
}  // namespace

// Like the checkbox, the click is reported also when blocking refuses the flip.
int GuiToggleOnClick(bool hovered, int& state) {
  if (!hovered || !GuiIsClick()) return 0;
  if (!GuiIsBlocked()) state = state == 0 ? 1 : 0;
  return 1;
}

void GuiDrawToggleFace(int x, int y, int w, int h, int state, bool hovered) {
  GuiSetColor(*gui.secondaryColor);
  GuiDrawRect(x, y, w, h);
  const TGuiColor& fill = state != 0 ? *gui.primaryAccentColor
                          : hovered  ? *gui.secondaryAccentColor
                                     : *gui.backgroundColorDark;
  GuiSetColor(fill);
  GuiDrawRect(x + 1, y + 1, w - 2, h - 2);
}

int GuiColorButton(int r, int g, int b, int height, const std::string& label, int cols) {
  const int h = height > 0 ? height : gui.widgetHeight;
  int x = 0;
  int y = 0;
  int w = 0;
  GuiAllocRect(cols, x, y, w, h);
  const bool hovered = GuiMouseInBox(x, y, w, h);
  const bool clicked = hovered && GuiIsClick();
  if (hovered) {
    // Lightened also while blocked; only the upper end is limited.
    r = std::min(r + kHoverLighten, 255);
    g = std::min(g + kHoverLighten, 255);
    b = std::min(b + kHoverLighten, 255);
  }
  GuiSetColor(r, g, b);
  GuiDrawRect(x, y, w, h);
  if (!label.empty()) GuiDrawCentredCaption(label, x, y, w, h);
  GuiAdvance(h);
  return GuiIsBlocked() ? 0 : clicked;
}

int GuiToggleButton(const std::string& label, int& state, int cols) {
  const int h = gui.widgetHeight;
  int x = 0;
  int y = 0;
  int w = 0;
  GuiAllocRect(cols, x, y, w, h);
  const bool hovered = GuiMouseInBox(x, y, w, h);
  const int result = GuiToggleOnClick(hovered, state);
  // Drawn from the state after this frame's click, so a flip shows at once.
  GuiDrawToggleFace(x, y, w, h, state, hovered);
  GuiDrawCentredCaption(label, x, y, w, h);
  GuiAdvance(h);
  return result;
}

// Paints straight onto the drawing layer: no layout, no theme, no modal capture. The
// label is placed for an 8 x 12 character cell without measuring the text.
void GuiDrawBevelButton(const std::string& label, int x, int y, int w, int h, int pressed) {
  const int tx = x + (w - static_cast<int>(label.size()) * 8) / 2;
  const int ty = y + (h - 12) / 2;
  if (pressed) {
    SetColor(175, 175, 175);
  } else {
    SetColor(220, 220, 220);
  }
  DrawRect(x, y, w, h);
  SetColor(245, 245, 245);
  DrawLine(x, y, x + w, y, true);
  DrawLine(x, y, x, y + h, true);
  SetColor(150, 150, 150);
  DrawLine(x + w, y + 1, x + w, y + h, true);
  DrawLine(x + 1, y + h, x + w, y + h, true);
  SetColor(0, 0, 0);
  DrawText(label, tx, ty);
}

int GuiPointInRect(int px, int py, int x, int y, int w, int h) {
  return x <= px && px <= x + w && y <= py && py <= y + h ? 1 : 0;
}
