#include "gui/state.h"

#include "gui/layout.h"

TGuiState gui;

TGuiState::TGuiState()
    : primaryColor(std::make_shared<TGuiColor>(55, 95, 125)),
      primaryAccentColor(std::make_shared<TGuiColor>(76, 114, 143)),
      secondaryColor(std::make_shared<TGuiColor>(55, 55, 61)),
      secondaryAccentColor(std::make_shared<TGuiColor>(80, 80, 90)),
      backgroundColor(std::make_shared<TGuiColor>(31, 31, 31)),
      backgroundColorDark(std::make_shared<TGuiColor>(22, 22, 22)),
      textColor(std::make_shared<TGuiColor>(220, 220, 220)) {}

void TGuiState::Reset() {
  cursorX = 0;
  cursorY = 0;
  panelX = 0;
  panelY = 0;
  panelWidth = 200;
}

int GuiIsMouseOver() { return gui.guiMouseOver; }

void GuiSetPrimaryColors(TGuiColorRef primary, TGuiColorRef accent) {
  gui.primaryColor = std::move(primary);
  gui.primaryAccentColor = std::move(accent);
}

void GuiSetSecondaryColors(TGuiColorRef secondary, TGuiColorRef accent) {
  gui.secondaryColor = std::move(secondary);
  gui.secondaryAccentColor = std::move(accent);
}

void GuiSetBackgroundColors(TGuiColorRef background, TGuiColorRef dark) {
  gui.backgroundColor = std::move(background);
  gui.backgroundColorDark = std::move(dark);
}

void GuiSetTextColor(TGuiColorRef color) { gui.textColor = std::move(color); }

bool GuiMouseInBox(int x, int y, int w, int h) {
  // Deliberately, widgets inside a scrollview ignore the mouse outside its band.
  // Content scrolled out of the band is clipped away and must not react where it would
  // lie if it were shown: a click just below a list would otherwise pick a hidden row.
  if (gui.inScrollview && !(gui.scrollviewX <= gui.MouseX && gui.MouseX <= gui.scrollviewX + gui.scrollviewW &&
                            gui.scrollviewY <= gui.MouseY && gui.MouseY <= gui.scrollviewY + gui.scrollviewH)) {
    return false;
  }
  const int my = GuiContentMouseY();
  return x <= gui.MouseX && gui.MouseX <= x + w && y <= my && my <= y + h;
}

bool GuiIsClick() { return gui.MouseDown == 0 && gui.lastMouseDown != 0; }

bool GuiIsBlocked() { return gui.popupBlocking != 0 && gui.insideModal == 0; }
