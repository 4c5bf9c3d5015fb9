#pragma once
// Widgets take no coordinates: each asks GuiAllocRect for its rectangle, draws there
// and reports its height to GuiAdvance, which moves the cursor down the panel. Plain
// mode gives one widget per line across the panel, a row a fixed number of equal
// columns on one line, a grid equal cells that wrap after the last column.

void GuiSetPanel(int x, int y, int width);
// Draws the current panel (height 0 means the window height) and puts the cursor
// inside it. Throws RuntimeError inside a modal.
void GuiPanelBegin(int height);
void GuiAllocRect(int span, int& x, int& y, int& width, int height);
void GuiAdvance(int height);
void GuiSpacer(int n);
// columns must be at least 1; 0 or less throws RuntimeError.
void GuiRowBegin(int columns);
void GuiRowEnd();
void GuiGridBegin(int columns);
void GuiGridEnd();
void GuiPanelSave();
void GuiPanelRestore();
int GuiCursorY();
// The mouse y to test boxes against: shifted by the scroll offset inside a scrollview.
int GuiContentMouseY();
// Records that content reaches `height` pixels below the cursor (inside a scrollview).
void GuiExtendScrollContent(int height);
