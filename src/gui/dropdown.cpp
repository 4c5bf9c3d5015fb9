#include "gui/dropdown.h"

#include <cstdlib>
#include <memory>

#include "gui/frame.h"
#include "gui/layout.h"
#include "gui/state.h"
#include "platform/draw.h"

// Frame by frame (the click is the release frame):
//   click on the box       GuiDropdown toggles the stored state to "1", publishes the
//                          list and marks it just opened; GuiEnd draws it and ignores
//                          the opening click.
//   later frames           the list is republished while the state is "1"; GuiEnd sets
//                          popupBlocking when the mouse rests on it, which blocks the
//                          next frame's widgets under the list.
//   click on an item       GuiEnd writes the selection, calls back, closes.
//   click elsewhere        GuiEnd closes without touching the selection.
//   click on the box again GuiDropdown toggles to "0" and withdraws its own list.

namespace {
int StoredOpenState(const std::string& id) {
  const auto found = gui.dropdownOpenStates.find(id);
  return found == gui.dropdownOpenStates.end() ? 0 : std::atoi(found->second.c_str());
}

void StoreOpenState(const std::string& id, int open) {
  // Assigning through a std::string (not a const char*) keeps GCC 12's -O3 free of a
  // false -Wrestrict alarm inside std::string::assign.
  gui.dropdownOpenStates[id] = std::string(1, open ? '1' : '0');
}

int ScrollOffset() {
  const auto found = gui.scrollOffsets.find(gui.currentScrollId);
  return found == gui.scrollOffsets.end() ? 0 : found->second.offset;
}

int CentredTextY(int top, int height, const std::string& text) {
  return top + (height - TextHeight(text)) / 2;
}

void DrawBox(int x, int y, int w, int h, const std::vector<std::string>& options, int selected) {
  GuiSetColor(*gui.secondaryAccentColor);
  GuiDrawRect(x, y, w, h);
  GuiSetColor(*gui.secondaryColor);
  GuiDrawRect(x + 1, y + 1, w - 2, h - 2);
  GuiSetColor(*gui.textColor);
  if (selected >= 0 && selected < static_cast<int>(options.size())) {
    const std::string& caption = options[selected];
    GuiDrawText(caption, x + 8, CentredTextY(y, h, caption));
  }
  const std::string arrow = "v";
  GuiDrawText(arrow, x + w - TextWidth(arrow) - 8, CentredTextY(y, h, arrow));
}

void ClosePopup(TDropdownPopup& popup) {
  *popup.open = 0;
  gui.activePopup.reset();
  StoreOpenState(popup.id, 0);
}
}  // namespace

int GuiDropdown(const std::string& id, const std::vector<std::string>& options, int& selected,
                std::function<void(int)> onSelectionChangedCallback, int span) {
  const int h = gui.widgetHeight;
  int x = 0, y = 0, w = 0;
  GuiAllocRect(span, x, y, w, h);

  int open = StoredOpenState(id);
  if (!GuiIsBlocked() && GuiIsClick() && GuiMouseInBox(x, y, w, h)) {
    open = open == 0 ? 1 : 0;
    StoreOpenState(id, open);
    if (open == 1) gui.justOpenedPopupId = id;
  }

  DrawBox(x, y, w, h, options, selected);
  GuiAdvance(h);

  if (open == 1) {
    auto popup = std::make_shared<TDropdownPopup>();
    popup->id = id;
    popup->x = x;
    // On screen the list sits right under the box, also inside a scrolled scrollview.
    popup->y = y + h - ScrollOffset();
    popup->w = w;
    popup->h = h;
    popup->selected = &selected;
    popup->openFlag = open;
    popup->open = &popup->openFlag;
    popup->options = &options;
    popup->onSelectionChangedCallback = std::move(onSelectionChangedCallback);
    gui.activePopup = std::move(popup);
  } else if (gui.activePopup && gui.activePopup->id == id) {
    gui.activePopup.reset();
  }
  return selected;
}

void GuiDrawDropdownPopup() {
  gui.popupBlocking = 0;
  // Keep the record alive through a pick: closing drops gui.activePopup.
  const std::shared_ptr<TDropdownPopup> popup = gui.activePopup;
  if (!popup) return;
  const std::vector<std::string>& options = *popup->options;
  const int count = static_cast<int>(options.size());

  const bool overList = popup->x <= gui.MouseX && gui.MouseX <= popup->x + popup->w &&
                        popup->y <= gui.MouseY && gui.MouseY <= popup->y + count * popup->h;
  // Blocks the widgets of the next frame that lie under the list.
  if (overList) gui.popupBlocking = 1;

  const bool click = GuiIsClick();
  for (int i = 0; i < count; ++i) {
    const int top = popup->y + i * popup->h;
    const bool overItem = GuiMouseInBox(popup->x, top, popup->w, popup->h);
    if (overItem && click) {
      *popup->selected = i;
      if (popup->onSelectionChangedCallback) popup->onSelectionChangedCallback(i);
      ClosePopup(*popup);
      return;
    }
    if (*popup->selected == i) {
      GuiSetColor(*gui.secondaryAccentColor);
    } else if (overItem) {
      GuiSetColor(*gui.secondaryColor);
    } else {
      GuiSetColor(*gui.backgroundColorDark);
    }
    GuiDrawRect(popup->x, top, popup->w, popup->h);
    GuiSetColor(*gui.textColor);
    GuiDrawText(options[i], popup->x + 8, CentredTextY(top, popup->h, options[i]));
  }

  if (click && gui.justOpenedPopupId != popup->id && !overList) ClosePopup(*popup);
  gui.justOpenedPopupId.clear();
}
