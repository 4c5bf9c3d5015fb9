#pragma once
// Coloured dots placed on the Blend view: a colour is picked from the palette, the dot
// follows the mouse over the view and is dropped where the button is pressed.

// Fills palette entries 0..6 with new colour objects.
void InitMarkColors();
// Makes a new pending mark at the mouse in palette colour `index`, replacing any other.
void StartMark(int index);
int PointInRect(int px, int py, int x1, int y1, int x2, int y2);
// Draws the placed marks, moves the pending one to the mouse, draws and drops it.
void DrawMarks();
// Removes the newest placed mark, if any.
void UndoMark();
// Discards the pending mark; placed marks stay.
void ClearPendingMark();
