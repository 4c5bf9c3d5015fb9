#include "app/images/corners.h"

#include <cmath>
#include <string>
#include <utility>

#include "align/hole_near.h"
#include "app/app_state.h"
#include "app/blend_view/detail_view.h"
#include "app/input_focus.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/input.h"

namespace {

constexpr float kHandleReach = 15.0f;
// How far from a dropped handle, in canvas pixels, a drilled hole still takes it.
constexpr double kHoleSnapReach = 8.0;

// A handle dropped with Shift held lands on the centre of the drilled hole nearest it in
// the full-resolution photo, to a fraction of a photo pixel rather than the whole canvas
// pixel the mouse was on. Without Shift a handle stays where it was dropped, as always.
void SnapHandleToHole(int s, int k) {
  if (!app.fullPictures[s]) return;
  auto& c = app.corners[s];
  const TAffine2 canvasToPicture = SlotCanvasToPicture(s);
  const TVec2 onPicture = canvasToPicture.Apply({c[2 * k] - kCanvasX, c[2 * k + 1] - kCanvasY});
  const auto& m = canvasToPicture.m;
  const double picturePixelsPerCanvasPixel = std::sqrt(std::abs(m[0] * m[4] - m[1] * m[3]));
  const TPixmap& photo = app.fullPictures[s]->Base();
  const cv::Mat picture(photo.height, photo.width, photo.HasAlpha() ? CV_8UC4 : CV_8UC3,
                        const_cast<uint8_t*>(photo.pixels.data()), static_cast<size_t>(photo.pitch));
  const auto hole =
      HoleCentreNear(picture, {onPicture.x, onPicture.y}, kHoleSnapReach * picturePixelsPerCanvasPixel);
  if (!hole) return;
  const TVec2 onCanvas = canvasToPicture.Inverse().Apply({hole->x, hole->y});
  c[2 * k] = static_cast<float>(onCanvas.x + kCanvasX);
  c[2 * k + 1] = static_cast<float>(onCanvas.y + kCanvasY);
}

}  // namespace

std::array<float, 8> DefaultCorners() {
  const float right = static_cast<float>(app.screenWidth - 300);
  const float bottom = static_cast<float>(app.screenHeight - 200);
  return {270.0f, 250.0f, right, 250.0f, right, bottom, 270.0f, bottom};
}

void EnsureDefaultCorners() {
  if (app.cornersInitialised) return;
  for (auto& slot : app.corners) slot = DefaultCorners();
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

  // The lowest-numbered handle within reach of the held mouse starts to follow it, and
  // keeps following until the release however fast the mouse moves: a handle is never
  // dropped half-way just because the mouse outran its reach between two frames.
  if (!app.mouseDown) {
    if (app.draggedCorner != -1 && (ModifiersHeld() & kModShift)) SnapHandleToHole(app.activeTab, app.draggedCorner);
    app.draggedCorner = -1;
    return;
  }
  if (app.draggedCorner == -1 && !MouseBehindModalBlocked()) app.draggedCorner = CornerUnderMouse();
  const int k = app.draggedCorner;
  if (k == -1) return;
  c[2 * k] = static_cast<float>(app.mouseX);
  c[2 * k + 1] = static_cast<float>(app.mouseY);
  app.selectedCorner[app.activeTab] = k;
}

namespace {

// The chosen handle's loupe shows for a while after it was nudged or chosen by key.
void ShowSelectedCornerLoupe() {
  app.nudged = true;
  app.lastNudgeMs = timeGetTime();
}

}  // namespace

void ChooseCornerByKey() {
  for (int k = 0; k < 4; ++k) {
    if (KeyHit('0' + k) == 0) continue;
    app.selectedCorner[app.activeTab] = k;
    ShowSelectedCornerLoupe();
  }
}

void NudgeSelectedCorner() {
  float dx = 0, dy = 0;
  for (const auto& [modifiers, step] : {std::pair{0, 1.0f}, std::pair{kModShift, 0.25f}}) {
    dx += step * static_cast<float>(KeyChordSteps(kKeyRight, modifiers) - KeyChordSteps(kKeyLeft, modifiers));
    dy += step * static_cast<float>(KeyChordSteps(kKeyDown, modifiers) - KeyChordSteps(kKeyUp, modifiers));
  }
  const int k = app.selectedCorner[app.activeTab];
  if (k == -1 || (dx == 0 && dy == 0)) return;
  auto& c = app.corners[app.activeTab];
  c[2 * k] += dx;
  c[2 * k + 1] += dy;
  ShowSelectedCornerLoupe();
}

int LoupeCorner() {
  if (app.draggedCorner != -1) return app.draggedCorner;
  if (!app.mouseDown) {
    const int k = CornerUnderMouse();
    if (k != -1) return k;
  }
  const bool recentlyNudged = app.nudged && timeGetTime() - app.lastNudgeMs < kNudgeLoupeMs;
  return recentlyNudged ? app.selectedCorner[app.activeTab] : -1;
}

int CornerUnderMouse() {
  const auto& c = app.corners[app.activeTab];
  const float mx = static_cast<float>(app.mouseX);
  const float my = static_cast<float>(app.mouseY);
  for (int k = 0; k < 4; ++k) {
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
  const float x = (1 - u) * (1 - v) * x0 + u * (1 - v) * x1 + u * v * x2 + (1 - u) * v * x3;
  const float y = (1 - u) * (1 - v) * y0 + u * (1 - v) * y1 + u * v * y2 + (1 - u) * v * y3;
  return {x, y};
}

std::array<int, 2> OrientationHandle() { return OrientationHandleOf(app.activeTab); }

std::array<int, 2> OrientationHandleOf(int s) {
  const TImage& picture = *app.images[s];
  const bool turned = app.rotationIndex[s] == 1;
  const int hx = app.flipX[s] == 1 ? picture.width : 0;
  const int hy = (!turned && app.flipY[s] == 1) || (turned && app.flipY[s] == 0) ? picture.height : 0;
  return {hx, hy};
}
