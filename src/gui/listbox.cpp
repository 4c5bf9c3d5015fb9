#include "gui/listbox.h"

#include "gui/frame.h"
#include "gui/layout.h"
#include "gui/state.h"
#include "platform/draw.h"

// Rows are handled top to bottom and each row's selection is settled before it is
// coloured. Row boxes are inclusive, so the line shared by rows k and k + 1 belongs
// to both: a click there selects k, then k + 1, calling onSelect for each.
int GuiListBox(const std::vector<std::string>& items, int& selected, std::function<void(int)> onSelect,
               int cols) {
  const int rowHeight = gui.widgetHeight;
  int x = 0;
  int y = 0;
  int w = 0;
  GuiAllocRect(cols, x, y, w, rowHeight);
  const int count = static_cast<int>(items.size());
  const bool accepts = GuiIsClick() && !GuiIsBlocked();
  for (int i = 0; i < count; ++i) {
    const int rowY = gui.cursorY + i * rowHeight;
    const bool hovered = GuiMouseInBox(x, rowY, w, rowHeight);
    if (hovered && accepts) {
      selected = i;
      if (onSelect) onSelect(i);
    }
    const TGuiColor& face = selected == i ? *gui.secondaryAccentColor
                            : hovered     ? *gui.secondaryColor
                                          : *gui.backgroundColorDark;
    GuiSetColor(face);
    GuiDrawRect(x, rowY, w, rowHeight);
    GuiSetColor(*gui.textColor);
    GuiDrawText(items[i], x + 8, rowY + (rowHeight - TextHeight(items[i])) / 2);
  }
  // The layout saw only the first row's height; the scrollview must see them all.
  GuiExtendScrollContent(count * rowHeight);
  GuiAdvance(count * rowHeight);
  return selected;
}
