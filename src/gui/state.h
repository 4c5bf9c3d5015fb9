#pragma once
// The toolkit keeps everything it knows in one TGuiState, the global `gui`: this
// frame's input, the layout cursor and modes, the overlays (modal, dropdown list,
// toast, text focus, scrollviews) and the theme. Widgets have no objects of their own.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image.h"

// An RGB colour object. Theme roles and mark colours hold references to these, so
// changing an object (or swapping the reference) shows in the next widget drawn.
struct TGuiColor {
  int r = 0;
  int g = 0;
  int b = 0;
  TGuiColor() = default;
  TGuiColor(int red, int green, int blue) : r(red), g(green), b(blue) {}
};
using TGuiColorRef = std::shared_ptr<TGuiColor>;

// The remembered state of one scrollview, kept per id.
struct TScrollviewState {
  int offset = 0;
  int dragging = 0;
  int dragStartY = 0;
  int initialOffsetY = 0;
  int needsScrollbar = 0;
};

// One drawing call recorded while a modal's content is built. Arguments are kept as
// text: integers as "%d", floats as "%#.9g" (which reads back as the same float).
struct TDrawCmd {
  enum Code : int32_t { kSetColor = 0, kDrawText = 1, kDrawRect = 2, kDrawImageRect = 3 };
  int32_t fn = 0;
  std::shared_ptr<TImage> image;
  std::vector<std::string> args;
};

// The open list of a dropdown. It points at the caller's selection variable and
// options, which must outlive the list (GuiEnd reads them after GuiDropdown returns).
struct TDropdownPopup {
  std::string id;
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  int* selected = nullptr;
  int* open = nullptr;  // points at openFlag below
  const std::vector<std::string>* options = nullptr;
  std::function<void(int)> onSelectionChangedCallback;
  int openFlag = 0;
};

struct TGuiState {
  TGuiState();
  // Puts the cursor and panel origin at (0, 0) with a panel 200 wide; nothing else.
  void Reset();

  int winWidth = 0;
  int winHeight = 0;
  int MouseX = 0;
  int MouseY = 0;
  int guiMouseOver = 0;
  int mouseWheelDelta = 0;
  int MouseDown = 0;
  int lastMouseDown = 0;
  int spacing = 4;
  int widgetHeight = 24;
  int cursorX = 0;
  int cursorY = 0;
  int panelX = 0;
  int panelY = 0;
  int panelWidth = 0;
  int storedPanelX = 0;
  int storedPanelY = 0;
  int storedPanelWidth = 0;
  int storedCursorX = 0;
  int storedCursorY = 0;
  int inRow = 0;
  int rowStartX = 0;
  int rowCursorX = 0;
  int rowMaxHeight = 0;
  int rowColumns = 0;
  int rowElementWidth = 0;
  int inGrid = 0;
  int gridColumns = 0;
  int gridIndex = 0;
  int gridStartX = 0;
  int gridCellWidth = 0;
  int gridRowHeight = 0;
  std::shared_ptr<TDropdownPopup> activePopup;
  std::map<std::string, std::string> dropdownOpenStates;
  std::string justOpenedPopupId;
  int popupBlocking = 0;
  int capturingModal = 0;
  int insideModal = 0;
  int modalActive = 0;
  int modalWidth = 0;
  int modalHeight = 0;
  std::string modalTitle;
  int modalX = 0;
  int modalY = 0;
  std::optional<std::vector<TDrawCmd>> modalDrawQueue;  // none until the first modal
  int toastTime = 0;
  std::string toastText;
  int toastR = 0;
  int toastG = 0;
  int toastB = 0;
  int toastDuration = 0;
  int toastActive = 0;
  int toastAlignTop = 1;
  std::string activeInputId;
  int inputCursorTimer = 0;
  int inScrollview = 0;
  int scrollviewX = 0;
  int scrollviewY = 0;
  int scrollviewW = 0;
  int scrollviewH = 0;
  int scrollviewContentH = 0;
  int savedOriginX = 0;
  int savedOriginY = 0;
  std::map<std::string, TScrollviewState> scrollOffsets;
  std::string currentScrollId;
  int backupColorR = 0;
  int backupColorG = 0;
  int backupColorB = 0;
  float backupColorA = 0.0f;
  int backupBlend = 0;
  TGuiColorRef primaryColor;
  TGuiColorRef primaryAccentColor;
  TGuiColorRef secondaryColor;
  TGuiColorRef secondaryAccentColor;
  TGuiColorRef backgroundColor;
  TGuiColorRef backgroundColorDark;
  TGuiColorRef textColor;
};

extern TGuiState gui;

int GuiIsMouseOver();
void GuiSetPrimaryColors(TGuiColorRef primary, TGuiColorRef accent);
void GuiSetSecondaryColors(TGuiColorRef secondary, TGuiColorRef accent);
void GuiSetBackgroundColors(TGuiColorRef background, TGuiColorRef dark);
void GuiSetTextColor(TGuiColorRef color);

// Shared by every widget: the box test (inclusive on all four edges, with the content
// mouse y inside a scrollview), the click (button released this frame) and blocking
// (an open list or a modal blocks widgets that are not inside the modal).
bool GuiMouseInBox(int x, int y, int w, int h);
bool GuiIsClick();
bool GuiIsBlocked();
