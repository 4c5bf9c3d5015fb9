/*
 * Draws the active tab's four corner handles, lets the mouse drag them, and offers small geometry
 * helpers. Each slot's corners are eight floats in app, x and y alternating, so corner k sits at
 * 2k and 2k + 1. DrawCorners paints first and moves a handle afterwards, so a drag shows in the
 * next frame.
 */
#include "app/corners.h"

#include <cmath>
#include <string>

#include "app/app_state.h"
#include "platform/draw.h"

namespace {

// Five pixels more than the radius of the drawn handle, so a near miss still grabs it.
constexpr float kHandleReach = 15.0f;

}  // namespace

void EnsureDefaultCorners() {
  if (app.cornersInitialised) return;
  const float right = static_cast<float>(app.screenWidth - 300);
  const float bottom = static_cast<float>(app.screenHeight - 200);
  // Clockwise from the top left, as the corner numbering requires; a 1280 x 800 screen gives right
  // 980 and bottom 600.
  for (auto& slot : app.corners) slot = {270.0f, 250.0f, right, 250.0f, right, bottom, 270.0f, bottom};
  app.cornersInitialised = true;
}

void DrawCorners() {
  EnsureDefaultCorners();
  auto& c = app.corners[app.activeTab];
  const std::vector<float> polygon(c.begin(), c.end());

  SetColor(0, 128, 0);
  SetAlpha(0.3f);
  DrawPoly(polygon);

  SetAlpha(0.7f);
  SetColor(255, 255, 255);
  SetPolygonMode(POLYGON_MODE_LINE);
  DrawPoly(polygon);
  SetPolygonMode(POLYGON_MODE_FILL);

  SetColor(128, 0, 0);
  for (int k = 0; k < 4; ++k) DrawOval(c[2 * k] - 10, c[2 * k + 1] - 10, 20, 20);
  SetColor(255, 255, 255);
  for (int k = 0; k < 4; ++k) DrawText(std::to_string(k), c[2 * k] - 5, c[2 * k + 1] - 5);

  // No drag state: whichever handle is under the held mouse follows it, so a handle
  // moved faster than its reach per frame is left behind.
  const int k = CornerUnderMouse();
  if (k != -1 && app.mouseDown) {
    c[2 * k] = static_cast<float>(app.mouseX);
    c[2 * k + 1] = static_cast<float>(app.mouseY);
  }
}

int CornerUnderMouse() {
  const auto& c = app.corners[app.activeTab];
  const float mx = static_cast<float>(app.mouseX);
  const float my = static_cast<float>(app.mouseY);
  for (int k = 0; k < 4; ++k) {
    // The limit is inclusive: a mouse 9 across and 12 down is exactly 15 away and hits. Where
    // handles overlap, the lowest index wins.
    if (Distance(c[2 * k], c[2 * k + 1], mx, my) <= kHandleReach) return k;
  }
  return -1;
}

float Distance(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  const float sum = dx * dx + dy * dy;
  return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

std::array<float, 2> BilinearPoint(float u, float v, float x0, float y0, float x1, float y1,
                                   float x2, float y2, float x3, float y3) {
  // The weights add up to 1: at u = 0.25, v = 0.5 they are 0.375, 0.125, 0.125 and 0.375 for
  // points 0 to 3. Values outside 0..1 are not clamped and extrapolate.
  const float x = (1 - u) * (1 - v) * x0 + u * (1 - v) * x1 + u * v * x2 + (1 - u) * v * x3;
  const float y = (1 - u) * (1 - v) * y0 + u * (1 - v) * y1 + u * v * y2 + (1 - u) * v * y3;
  return {x, y};
}

std::array<int, 2> OrientationHandle() { return OrientationHandleOf(app.activeTab); }

std::array<int, 2> OrientationHandleOf(int s) {
  const TImage& picture = *app.images[s];
  const bool turned = app.rotationIndex[s] == 1;
  const int hx = app.flipX[s] == 1 ? picture.width : 0;
  // A turn reverses what flipY means here: an unflipped 400 x 300 picture gives {0, 0}, the same
  // one turned {0, 300}, and turned with flipY set {0, 0} again.
  const int hy = (!turned && app.flipY[s] == 1) || (turned && app.flipY[s] == 0) ? picture.height : 0;
  return {hx, hy};
}
