/*
 * Places widgets by changing cursor fields in the global gui. GuiAllocRect picks x and width from
 * the current mode, and GuiAdvance then accounts for the height; both test inGrid before inRow, so
 * a grid wins if both are set. In a grid the two calls must stay paired, because the first steps
 * gridIndex and the second checks it for a finished line.
 */
#include "gui/layout.h"

#include "gui/frame.h"
#include "gui/state.h"
#include "platform/runtime_error.h"

void GuiSetPanel(int x, int y, int width) {
  gui.Reset();
  gui.panelWidth = width;
  gui.cursorX = gui.panelX = x;
  gui.cursorY = gui.panelY = y;
}

void GuiPanelBegin(int height) {
  if (gui.capturingModal) throw RuntimeError("Panel inside modal not supported");
  const int x = gui.panelX;
  const int y = gui.panelY;
  const int w = gui.panelWidth;
  const int h = height == 0 ? gui.winHeight : height;
  if (x <= gui.MouseX && gui.MouseX <= x + w && y <= gui.MouseY && gui.MouseY <= y + h) {
    gui.guiMouseOver = 1;
  }
  GuiSetColor(*gui.secondaryColor);
  GuiDrawRect(x, y, w, h);
  // Inset by one pixel, so the first rectangle stays visible as a border.
  GuiSetColor(*gui.backgroundColor);
  GuiDrawRect(x + 1, y + 1, w - 2, h - 2);
  gui.cursorX = gui.panelX + gui.spacing;
  gui.cursorY = gui.panelY + gui.spacing;
}

void GuiAllocRect(int span, int& x, int& y, int& width, int height) {
  if (gui.inGrid) {
    // With 3 columns, index 4 lands in column 1; a span of 2 also covers the spacing between its
    // cells.
    gui.cursorX = gui.gridStartX + (gui.gridIndex % gui.gridColumns) * (gui.gridCellWidth + gui.spacing);
    width = span * gui.gridCellWidth + (span - 1) * gui.spacing;
    gui.gridIndex += span;
    x = gui.cursorX;  // the grid's inset is already in gridStartX
  } else if (gui.inRow) {
    gui.cursorX = gui.rowCursorX;
    width = span * gui.rowElementWidth + (span - 1) * gui.spacing;
    gui.rowCursorX += width + gui.spacing;
    x = gui.cursorX + 8;
  } else {
    gui.cursorX = gui.panelX;
    width = gui.panelWidth - 16;
    x = gui.cursorX + 8;
  }
  y = gui.cursorY;
  if (gui.inScrollview) GuiExtendScrollContent(height);
}

namespace {
// A grid line is finished once its cells are used up: move below its tallest widget.
void FinishGridLineIfFull() {
  // Only an exact multiple ends the line, so spans must add up to the column count: with 3
  // columns, 2 then 1 reaches 3.
  if (gui.gridIndex % gui.gridColumns == 0) {
    gui.cursorY += gui.gridRowHeight + gui.spacing;
    gui.gridRowHeight = 0;
  }
}

void RequirePositiveColumns(int columns, const char* caller) {
  if (columns < 1) {
    throw RuntimeError(std::string(caller) + "(): needs at least one column, got " + std::to_string(columns));
  }
}
}  // namespace

void GuiAdvance(int height) {
  if (gui.inGrid) {
    if (gui.gridRowHeight < height) gui.gridRowHeight = height;
    FinishGridLineIfFull();
  } else if (gui.inRow) {
    if (gui.rowMaxHeight < height) gui.rowMaxHeight = height;
  } else {
    gui.cursorY += height + gui.spacing;
  }
}

// In a grid this uses one cell of height n. In a row a positive n is pixels, while 0 or less skips
// a whole column.
void GuiSpacer(int n) {
  if (gui.inGrid) {
    gui.gridIndex += 1;
    if (gui.gridRowHeight < n) gui.gridRowHeight = n;
    FinishGridLineIfFull();
  } else if (gui.inRow) {
    if (n > 0) {
      gui.rowCursorX += n;
      if (gui.rowMaxHeight < n) gui.rowMaxHeight = n;
    } else {
      gui.rowCursorX += gui.rowElementWidth + gui.spacing;
    }
  } else {
    gui.cursorY += n;
  }
}

void GuiRowBegin(int columns) {
  RequirePositiveColumns(columns, "GuiRowBegin");
  gui.inRow = 1;
  gui.rowMaxHeight = 0;
  gui.rowColumns = columns;
  gui.rowStartX = gui.rowCursorX = gui.cursorX;
  // Integer division: panel 200, spacing 4 and 3 columns give 176 / 3 = 58, leaving 2 pixels
  // unused at the right.
  gui.rowElementWidth = (gui.panelWidth - 16 - (columns - 1) * gui.spacing) / columns;
}

void GuiRowEnd() {
  gui.inRow = 0;
  gui.cursorX = gui.rowStartX;
  gui.cursorY += gui.rowMaxHeight + gui.spacing;
}

void GuiGridBegin(int columns) {
  RequirePositiveColumns(columns, "GuiGridBegin");
  gui.inGrid = 1;
  gui.gridIndex = 0;
  gui.gridColumns = columns;
  gui.gridRowHeight = 0;
  gui.gridStartX = gui.cursorX + 8;
  gui.gridCellWidth = (gui.panelWidth - 16 - (columns - 1) * gui.spacing) / columns;
}

void GuiGridEnd() {
  // A full last line has already moved the cursor and zeroed this height; only a partly filled one
  // still needs it.
  if (gui.gridRowHeight > 0) gui.cursorY += gui.gridRowHeight + gui.spacing;
  gui.inGrid = 0;
}

// There is one slot, so a second save before the restore overwrites the first.
void GuiPanelSave() {
  gui.storedPanelX = gui.panelX;
  gui.storedPanelY = gui.panelY;
  gui.storedPanelWidth = gui.panelWidth;
  gui.storedCursorX = gui.cursorX;
  gui.storedCursorY = gui.cursorY;
}

void GuiPanelRestore() {
  gui.panelX = gui.storedPanelX;
  gui.panelY = gui.storedPanelY;
  gui.panelWidth = gui.storedPanelWidth;
  gui.cursorX = gui.storedCursorX;
  gui.cursorY = gui.storedCursorY;
}

int GuiCursorY() { return gui.cursorY; }

int GuiContentMouseY() {
  if (gui.inScrollview) {
    auto found = gui.scrollOffsets.find(gui.currentScrollId);
    if (found != gui.scrollOffsets.end()) return gui.MouseY + found->second.offset;
  }
  return gui.MouseY;
}

void GuiExtendScrollContent(int height) {
  if (!gui.inScrollview) return;
  // Cursor 130, height 24 and band top 100 give a reach of 54; the largest reach is kept.
  const int reach = gui.cursorY + height - gui.scrollviewY;
  if (reach > gui.scrollviewContentH) gui.scrollviewContentH = reach;
}
