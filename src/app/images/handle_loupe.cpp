/*
 * Renders a magnified patch of the full picture around a handle and draws it, framed and with a
 * crosshair, over the canvas. DrawHandleLoupe first has RenderLoupe bring the cached image in
 * app.loupe up to date, then asks LoupePlacement for a position and paints from back to front.
 */
#include "app/images/handle_loupe.h"

#include <string>

#include "app/app_state.h"
#include "app/blend_view/detail_view.h"
#include "platform/draw.h"

namespace {

// The odd size gives a true middle: pixel 80 of 0 to 160, with 80 on either side.
constexpr int kLoupeMiddle = kLoupeSize / 2;
// The crosshair leaves the handle's own pixel and its neighbours free to see.
constexpr int kCrosshairGap = 3;

bool SameOrientation(const TOrientation& a, const TOrientation& b) {
  return a.flipX == b.flipX && a.flipY == b.flipY && a.rotationIndex == b.rotationIndex;
}

void RenderLoupe(int s, int corner) {
  TLoupeRendering& loupe = app.loupe;
  const float x = app.corners[s][2 * corner];
  const float y = app.corners[s][2 * corner + 1];
  const TOrientation orientation = SlotOrientation(s);
  // The picture itself is not compared here: PlaceLoadedPicture sets loupe.slot to -1, which
  // matches no slot and so forces a new rendering.
  if (loupe.image && loupe.slot == s && loupe.corner == corner && loupe.x == x && loupe.y == y &&
      SameOrientation(loupe.orientation, orientation)) {
    return;
  }
  // Loupe pixel i shows canvas position handle + (i - middle) / zoom: the middle pixel
  // is the handle's point itself.
  TPlaneMapping loupeToCanvas;
  const double scale = 1.0 / kLoupeZoom;
  loupeToCanvas.nx = {scale, 0};
  loupeToCanvas.ny = {0, scale};
  // At zoom 8 one loupe pixel is 0.125 canvas pixels, so the middle lies 10 canvas pixels from the
  // edge. For a handle at canvas x 100, pixel 0 shows 90, pixel 80 shows 100 and pixel 160 shows
  // 110.
  loupeToCanvas.n0 = {x - kCanvasX - kLoupeMiddle * scale, y - kCanvasY - kLoupeMiddle * scale};
  if (!loupe.pixmap) loupe.pixmap = TPixmap::Create(kLoupeSize, kLoupeSize, TPixelFormat::RGBA8);
  RenderDetail(*app.fullPictures[s], loupeToCanvas.Then(SlotCanvasToPicture(s)), *loupe.pixmap);
  if (loupe.image) {
    SetImagePixels(*loupe.image, *loupe.pixmap);
  } else {
    loupe.image = LoadImage(loupe.pixmap);
  }
  loupe.slot = s;
  loupe.corner = corner;
  loupe.x = x;
  loupe.y = y;
  loupe.orientation = orientation;
}

}  // namespace

// A handle exactly on a centre line counts as right or bottom, so the loupe goes left or top.
void LoupePlacement(float x, float y, int& left, int& top) {
  const bool handleOnLeft = x < kCanvasX + CanvasWidth() / 2.0f;
  const bool handleOnTop = y < kCanvasY + CanvasHeight() / 2.0f;
  left = handleOnLeft ? kCanvasX + CanvasWidth() - kLoupeMargin - kLoupeSize : kCanvasX + kLoupeMargin;
  top = handleOnTop ? kCanvasY + CanvasHeight() - kLoupeMargin - kLoupeSize : kCanvasY + kLoupeMargin;
}

void DrawHandleLoupe(int corner) {
  const int s = app.activeTab;
  RenderLoupe(s, corner);
  int left = 0, top = 0;
  LoupePlacement(app.corners[s][2 * corner], app.corners[s][2 * corner + 1], left, top);
  const float l = static_cast<float>(left), t = static_cast<float>(top);

  SetAlpha(1);
  SetColor(0, 0, 0);
  // Each smaller rectangle covers the middle of the one before, leaving a black ring and a white
  // ring, one pixel each.
  DrawRect(l - 2, t - 2, kLoupeSize + 4, kLoupeSize + 4);
  SetColor(255, 255, 255);
  DrawRect(l - 1, t - 1, kLoupeSize + 2, kLoupeSize + 2);
  // The picture replaces what is under it, transparency outside the picture included.
  SetColor(0, 0, 0);
  DrawRect(l, t, kLoupeSize, kLoupeSize);
  // The current colour tints images, so the black just used must be replaced by white.
  SetColor(255, 255, 255);
  DrawImage(app.loupe.image, l, t);

  SetColor(0, 255, 255);
  const float middleX = l + kLoupeMiddle, middleY = t + kLoupeMiddle;
  const float end = kLoupeSize - 1;
  // The left arm covers pixels 0 to 76 and the right one 84 to 160, which leaves seven free around
  // pixel 80. The vertical arms do the same.
  DrawRect(l, middleY, kLoupeMiddle - kCrosshairGap, 1);
  DrawRect(middleX + kCrosshairGap + 1, middleY, end - kLoupeMiddle - kCrosshairGap, 1);
  DrawRect(middleX, t, 1, kLoupeMiddle - kCrosshairGap);
  DrawRect(middleX, middleY + kCrosshairGap + 1, 1, end - kLoupeMiddle - kCrosshairGap);

  const std::string label = std::to_string(corner);
  SetColor(128, 0, 0);
  DrawRect(l, t, TextWidth(label) + 8, TextHeight(label) + 4);
  SetColor(255, 255, 255);
  DrawText(label, l + 4, t + 2);
}
