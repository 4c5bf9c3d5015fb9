#include "app/blend_view/marks.h"

#include "app/app_state.h"
#include "app/history/history.h"
#include "app/input_focus.h"
#include "app/view_transform.h"
#include "platform/draw.h"

void InitMarkColors() {
  static constexpr int kPalette[7][3] = {{255, 0, 0},     {0, 255, 0},   {0, 0, 255},  {255, 0, 255},
                                         {255, 255, 255}, {0, 255, 255}, {255, 255, 0}};
  for (int i = 0; i < 7; ++i) {
    app.markColors[i] = std::make_shared<TGuiColor>(kPalette[i][0], kPalette[i][1], kPalette[i][2]);
  }
}

void StartMark(int index) {
  app.pendingMark = std::make_shared<tDrawMark>(static_cast<float>(app.mouseX), static_cast<float>(app.mouseY),
                                                app.markColors[index]);
}

int PointInRect(int px, int py, int x1, int y1, int x2, int y2) {
  return x1 <= px && px <= x2 && y1 <= py && py <= y2 ? 1 : 0;
}

namespace {

void DrawMarkAt(const tDrawMark& mark, float x, float y) {
  SetColor(mark.col->r, mark.col->g, mark.col->b);
  DrawImage(app.markBrush, x, y);
}

// Where a placed mark shows in the window at the Blend view's zoom and pan.
TVec2 MarkInWindow(const tDrawMark& mark) {
  const TVec2 screen = app.blendView.RectangleToScreen({mark.x - double{kCanvasX}, mark.y - double{kCanvasY}});
  return {screen.x + kCanvasX, screen.y + kCanvasY};
}

// The 1x position of the board spot under a window point at the current zoom and pan.
TVec2 WindowToMark(int x, int y) {
  const TVec2 rectangle = app.blendView.ScreenToRectangle({double(x - kCanvasX), double(y - kCanvasY)});
  return {rectangle.x + kCanvasX, rectangle.y + kCanvasY};
}

void DrawPlacedMarks() {
  if (app.blendView.IsClassic()) {
    for (const auto& mark : app.marks) DrawMarkAt(*mark, mark->x, mark->y);
    return;
  }
  // Zoomed in, marks scrolled off the canvas must not show over the controls.
  SetViewport(kCanvasX, kCanvasY, CanvasWidth(), CanvasHeight());
  for (const auto& mark : app.marks) {
    const TVec2 at = MarkInWindow(*mark);
    DrawMarkAt(*mark, static_cast<float>(at.x), static_cast<float>(at.y));
  }
  SetViewport(0, 0, app.screenWidth, app.screenHeight);
}

}  // namespace

void DrawMarks() {
  SetAlpha(1.0f - 0.25f * static_cast<float>(app.markAlphaIndex));
  DrawPlacedMarks();

  if (app.pendingMark) {
    tDrawMark& pending = *app.pendingMark;
    pending.x = static_cast<float>(app.mouseX);
    pending.y = static_cast<float>(app.mouseY);
    // The drop area reaches a little above the canvas and stops short of its far edges.
    if (PointInRect(app.mouseX, app.mouseY, 10, 175, app.screenWidth - 20, app.screenHeight - 20)) {
      DrawMarkAt(pending, pending.x, pending.y);
      if (app.mouseDown && !MouseBehindModalBlocked()) {
        const TVec2 spot = WindowToMark(app.mouseX, app.mouseY);
        pending.x = static_cast<float>(spot.x);
        pending.y = static_cast<float>(spot.y);
        app.marks.push_back(app.pendingMark);
        RecordMarkEdit({std::move(app.pendingMark), true});
      }
    }
  }
  SetAlpha(1.0f);
}

void UndoMark() {
  if (app.marks.empty()) return;
  // The band's "Undo" is an edit of its own, which Ctrl+Z takes back in turn.
  RecordMarkEdit({app.marks.back(), false});
  app.marks.pop_back();
}

void ClearPendingMark() { app.pendingMark.reset(); }
