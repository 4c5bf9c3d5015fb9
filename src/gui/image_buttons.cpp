#include "gui/image_buttons.h"

#include <algorithm>

#include "gui/button_parts.h"
#include "gui/frame.h"
#include "gui/layout.h"
#include "gui/state.h"
#include "platform/draw.h"

namespace {

enum TIconPlacement : int { kIconLeft = 0, kIconMiddle = 1, kIconRight = 2 };
constexpr float kIconMargin = 2.0f;  // on every side when fitting the icon
constexpr float kIconInset = 6.0f;   // from the button's edge for left and right icons
constexpr float kIconLabelGap = 4.0f;

// A height of 0 or less would fit the icon with a negative scale; such a button gets
// the standard widget height instead, as a colour button does.
int ButtonHeight(int height) { return height > 0 ? height : gui.widgetHeight; }

// Draws the icon, scaled uniformly to fit with a margin, and the label. Returns
// whether the label was drawn next to a middle icon. An unknown placement or an image
// without pixels draws no icon (so the fitting never divides by zero), and the label
// is centred as for a button without a picture. A button too small for its icon (a
// fitted size of zero or less) draws no icon either, but its label stays where the
// fitting puts it beside the icon, as for any other size.
bool DrawIcon(const std::shared_ptr<TImage>& image, const std::string& label, int placement, int x,
              int y, int w, int h) {
  if (placement != kIconLeft && placement != kIconMiddle && placement != kIconRight) return false;
  if (!image || image->width <= 0 || image->height <= 0) return false;
  const float iw = static_cast<float>(image->width);
  const float ih = static_cast<float>(image->height);
  const float scale = std::min((static_cast<float>(w) - 2 * kIconMargin) / iw,
                               (static_cast<float>(h) - 2 * kIconMargin) / ih);
  const float dw = iw * scale;
  const float dh = ih * scale;
  const float labelWidth = label.empty() ? 0.0f : static_cast<float>(TextWidth(label));
  const float iconY = (static_cast<float>(h) - dh) * 0.5f + static_cast<float>(y);
  float iconX = 0.0f;
  if (placement == kIconLeft) {
    iconX = static_cast<float>(x) + kIconInset;
  } else if (placement == kIconRight) {
    iconX = static_cast<float>(x + w) - kIconInset - dw;
  } else if (label.empty()) {
    iconX = (static_cast<float>(w) - dw) * 0.5f + static_cast<float>(x);
  } else {
    // Icon, gap and label centred together as one group.
    iconX = ((static_cast<float>(w) - 2 * kIconMargin) - (labelWidth + dw)) * 0.5f + static_cast<float>(x);
  }
  if (scale > 0.0f) {
    GuiSetColor(255, 255, 255);  // white keeps the picture's own colours
    GuiDrawImageRect(image, iconX, iconY, dw, dh, 0);
  }
  if (placement != kIconMiddle || label.empty()) return false;
  GuiSetColor(*gui.textColor);
  GuiDrawText(label, dw + kIconLabelGap + iconX, static_cast<float>(y + (h - TextHeight(label)) / 2));
  return true;
}

void DrawIconAndLabel(const std::shared_ptr<TImage>& image, const std::string& label, int placement,
                      int x, int y, int w, int h) {
  const bool labelDrawn = DrawIcon(image, label, placement, x, y, w, h);
  if (!label.empty() && !labelDrawn) GuiDrawCentredCaption(label, x, y, w, h);
}

}  // namespace

int GuiImageButton(const std::shared_ptr<TImage>& image, int height, const std::string& label,
                   int placement, int useSecondary, int cols) {
  const int h = ButtonHeight(height);
  int x = 0;
  int y = 0;
  int w = 0;
  GuiAllocRect(cols, x, y, w, h);
  const bool hovered = GuiMouseInBox(x, y, w, h);
  const bool clicked = hovered && GuiIsClick();
  const TGuiColor& face = hovered ? (useSecondary ? *gui.secondaryAccentColor : *gui.primaryAccentColor)
                                  : (useSecondary ? *gui.secondaryColor : *gui.primaryColor);
  GuiSetColor(face);
  GuiDrawRect(x, y, w, h);
  DrawIconAndLabel(image, label, placement, x, y, w, h);
  GuiAdvance(h);
  return GuiIsBlocked() ? 0 : clicked;
}

int GuiImageToggle(const std::shared_ptr<TImage>& image, int& state, int height,
                   const std::string& label, int placement, int cols) {
  const int h = ButtonHeight(height);
  int x = 0;
  int y = 0;
  int w = 0;
  GuiAllocRect(cols, x, y, w, h);
  const bool hovered = GuiMouseInBox(x, y, w, h);
  const int result = GuiToggleOnClick(hovered, state);
  GuiDrawToggleFace(x, y, w, h, state, hovered);
  DrawIconAndLabel(image, label, placement, x, y, w, h);
  GuiAdvance(h);
  return result;
}
