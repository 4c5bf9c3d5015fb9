/*
 * Keeps the coloured marks put on the picture. StartMark makes a pending mark that DrawMarks moves
 * with the mouse and, on a press inside the drop area, appends to app.marks. InitMarkColors has to
 * run before any mark is started, since drawing reads the colour through the mark.
 */
#include "app/marks.h"

#include "app/app_state.h"
#include "platform/draw.h"

void InitMarkColors() {
  static constexpr int kPalette[7][3] = {{255, 0, 0},     {0, 255, 0},   {0, 0, 255},  {255, 0, 255},
                                         {255, 255, 255}, {0, 255, 255}, {255, 255, 0}};
  for (int i = 0; i < 7; ++i) {
    app.markColors[i] = std::make_shared<TGuiColor>(kPalette[i][0], kPalette[i][1], kPalette[i][2]);
  }
}

void StartMark(int index) {
  app.pendingMark = std::make_shared<tDrawMark>(app.mouseX, app.mouseY, app.markColors[index]);
}

int PointInRect(int px, int py, int x1, int y1, int x2, int y2) {
  // All four edges count as inside: from 10 to 780, both 10 and 780 pass.
  return x1 <= px && px <= x2 && y1 <= py && py <= y2 ? 1 : 0;
}

namespace {
void DrawMark(const tDrawMark& mark) {
  SetColor(mark.col->r, mark.col->g, mark.col->b);
  DrawImage(app.markBrush, static_cast<float>(mark.x), static_cast<float>(mark.y));
}
}  // namespace

void DrawMarks() {
  // Each step of the index takes off a quarter: 0 draws opaque, 1 at 0.75, 3 at 0.25.
  SetAlpha(1.0f - 0.25f * static_cast<float>(app.markAlphaIndex));
  for (const auto& mark : app.marks) DrawMark(*mark);

  if (app.pendingMark) {
    tDrawMark& pending = *app.pendingMark;
    pending.x = app.mouseX;
    pending.y = app.mouseY;
    // The drop area reaches a little above the canvas and stops short of its far edges.
    if (PointInRect(pending.x, pending.y, 10, 175, app.screenWidth - 20, app.screenHeight - 20)) {
      DrawMark(pending);
      if (app.mouseDown) {
        app.marks.push_back(app.pendingMark);
        // Without this the same mark would be appended again on every frame the button stays down.
        app.pendingMark.reset();
      }
    }
  }
  SetAlpha(1.0f);
}

void UndoMark() {
  if (!app.marks.empty()) app.marks.pop_back();
}

void ClearPendingMark() { app.pendingMark.reset(); }
