#include "app/view_transform.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"

TAffine2 TAffine2::Inverse() const {
  const double det = m[0] * m[4] - m[1] * m[3];
  const double a = m[4] / det, b = -m[1] / det, c = -m[3] / det, d = m[0] / det;
  return TAffine2{{a, b, -(a * m[2] + b * m[5]), c, d, -(c * m[2] + d * m[5])}};
}

TAffine2 PictureToCanvas(const TOrientation& orientation, int pictureWidth, int pictureHeight,
                         int canvasWidth, int canvasHeight) {
  // In edge coordinates (pixel i spans [i, i + 1)) the picture's extent lands on the
  // canvas's: unturned, its width runs along the canvas's width; turned a quarter
  // clockwise, its top edge becomes the canvas's right edge. Flips act before the turn.
  const double cw = canvasWidth, ch = canvasHeight, pw = pictureWidth, ph = pictureHeight;
  const bool flipX = orientation.flipX != 0, flipY = orientation.flipY != 0;
  TAffine2 edge;
  if (orientation.rotationIndex == 0) {
    edge.m = {flipX ? -cw / pw : cw / pw, 0, flipX ? cw : 0, 0, flipY ? -ch / ph : ch / ph, flipY ? ch : 0};
  } else {
    edge.m = {0, flipY ? cw / ph : -cw / ph, flipY ? 0 : cw, flipX ? -ch / pw : ch / pw, 0, flipX ? ch : 0};
  }
  // Pixel centres: c = A (p + 1/2) + b - 1/2.
  auto& m = edge.m;
  m[2] += 0.5 * (m[0] + m[1]) - 0.5;
  m[5] += 0.5 * (m[3] + m[4]) - 0.5;
  return edge;
}

TVec2 TPlaneMapping::Map(TVec2 p) const {
  const double d = d0 + dx * p.x + dy * p.y;
  const double xy = p.x * p.y;
  return {(n0.x + nx.x * p.x + ny.x * p.y + nxy.x * xy) / d, (n0.y + nx.y * p.x + ny.y * p.y + nxy.y * xy) / d};
}

TPlaneMapping TPlaneMapping::Then(const TAffine2& after) const {
  // A (n / d) + t = (A n + t d) / d: the numerators mix, the denominator stays.
  const auto& m = after.m;
  auto mix = [&](TVec2 n, double dTerm) {
    return TVec2{m[0] * n.x + m[1] * n.y + m[2] * dTerm, m[3] * n.x + m[4] * n.y + m[5] * dTerm};
  };
  TPlaneMapping out = *this;
  out.n0 = mix(n0, d0);
  out.nx = mix(nx, dx);
  out.ny = mix(ny, dy);
  out.nxy = mix(nxy, 0);
  return out;
}

TPlaneMapping TPlaneMapping::AfterScaling(double sx, double ox, double sy, double oy) const {
  // Substitute x = sx x' + ox, y = sy y' + oy and collect the terms.
  auto add = [](TVec2 a, TVec2 b, double f) { return TVec2{a.x + b.x * f, a.y + b.y * f}; };
  TPlaneMapping out;
  out.n0 = add(add(add(n0, nx, ox), ny, oy), nxy, ox * oy);
  out.nx = add(TVec2{nx.x * sx, nx.y * sx}, nxy, sx * oy);
  out.ny = add(TVec2{ny.x * sy, ny.y * sy}, nxy, sy * ox);
  out.nxy = TVec2{nxy.x * sx * sy, nxy.y * sx * sy};
  out.d0 = d0 + dx * ox + dy * oy;
  out.dx = dx * sx;
  out.dy = dy * sy;
  return out;
}

namespace {

// The handles in canvas coordinates, corner k at q[k].
std::array<TVec2, 4> CanvasCorners(const std::array<float, 8>& corners) {
  std::array<TVec2, 4> q;
  for (int k = 0; k < 4; ++k) q[k] = {corners[2 * k] - double{kCanvasX}, corners[2 * k + 1] - double{kCanvasY}};
  return q;
}

double Cross(TVec2 a, TVec2 b) { return a.x * b.y - a.y * b.x; }

}  // namespace

TPlaneMapping BilinearMapping(const std::array<float, 8>& corners, int width, int height) {
  return BilinearMappingThrough(CanvasCorners(corners), width, height);
}

bool PerspectiveMapping(const std::array<float, 8>& corners, int width, int height, TPlaneMapping& mapping) {
  return PerspectiveMappingThrough(CanvasCorners(corners), width, height, mapping);
}

TPlaneMapping BilinearMappingThrough(const std::array<TVec2, 4>& q, int width, int height) {
  // (1-u)(1-v) q0 + u(1-v) q1 + uv q2 + (1-u)v q3 with u = x / W, v = y / H, expanded.
  const double w = width, h = height;
  TPlaneMapping mapping;
  mapping.n0 = q[0];
  mapping.nx = {(q[1].x - q[0].x) / w, (q[1].y - q[0].y) / w};
  mapping.ny = {(q[3].x - q[0].x) / h, (q[3].y - q[0].y) / h};
  mapping.nxy = {(q[0].x - q[1].x + q[2].x - q[3].x) / (w * h), (q[0].y - q[1].y + q[2].y - q[3].y) / (w * h)};
  return mapping;
}

bool PerspectiveMappingThrough(const std::array<TVec2, 4>& q, int width, int height, TPlaneMapping& mapping) {
  // Convex means every turn along the outline goes the same way, and clearly so: a turn
  // of less than about a twentieth of a degree counts as three handles in a line.
  constexpr double kMinSine = 1e-3;
  int sign = 0;
  for (int k = 0; k < 4; ++k) {
    const TVec2 a{q[(k + 1) % 4].x - q[k].x, q[(k + 1) % 4].y - q[k].y};
    const TVec2 b{q[(k + 2) % 4].x - q[(k + 1) % 4].x, q[(k + 2) % 4].y - q[(k + 1) % 4].y};
    const double lengths = std::hypot(a.x, a.y) * std::hypot(b.x, b.y);
    const double turn = Cross(a, b);
    if (!(lengths > 0) || !(std::abs(turn) > kMinSine * lengths)) return false;
    const int turnSign = turn > 0 ? 1 : -1;
    if (sign != 0 && turnSign != sign) return false;
    sign = turnSign;
  }
  // The unit square onto the quadrilateral, (u, v) -> ((a u + b v + c) / (g u + h v + 1),
  // (d u + e v + f) / (g u + h v + 1)), solved in closed form.
  const TVec2 s{q[0].x - q[1].x + q[2].x - q[3].x, q[0].y - q[1].y + q[2].y - q[3].y};
  const TVec2 e1{q[1].x - q[2].x, q[1].y - q[2].y};
  const TVec2 e3{q[3].x - q[2].x, q[3].y - q[2].y};
  const double det = Cross(e1, e3);
  const double g = Cross(s, e3) / det;
  const double h = Cross(e1, s) / det;
  const double w = width, ht = height;
  mapping = TPlaneMapping{};
  mapping.n0 = q[0];
  mapping.nx = {(q[1].x - q[0].x + g * q[1].x) / w, (q[1].y - q[0].y + g * q[1].y) / w};
  mapping.ny = {(q[3].x - q[0].x + h * q[3].x) / ht, (q[3].y - q[0].y + h * q[3].y) / ht};
  mapping.d0 = 1;
  mapping.dx = g / w;
  mapping.dy = h / ht;
  return true;
}

TVec2 TCanvasLens::ToPinhole(TVec2 canvas) const {
  if (lens.IsNone()) return canvas;
  const TVec2 picture = canvasToPicture.Apply(canvas);
  const TLensPoint pinhole = lens.Undistort({picture.x, picture.y});
  return canvasToPicture.Inverse().Apply({pinhole.x, pinhole.y});
}

TVec2 TCanvasLens::FromPinhole(TVec2 canvas) const {
  if (lens.IsNone()) return canvas;
  const TVec2 pinhole = canvasToPicture.Apply(canvas);
  const TLensPoint picture = lens.Distort({pinhole.x, pinhole.y});
  return canvasToPicture.Inverse().Apply({picture.x, picture.y});
}

TVec2 TPictureMapping::Map(TVec2 p) const {
  const TVec2 pinhole = plane.Map(p);
  if (lens.IsNone()) return pinhole;
  const TLensPoint picture = lens.Distort({pinhole.x, pinhole.y});
  return {picture.x, picture.y};
}

TPictureMapping HandlesToPicture(const std::array<float, 8>& corners, const TCanvasLens& canvasLens, int width,
                                 int height, bool perspective, bool& perspectiveUsed) {
  std::array<TVec2, 4> q = CanvasCorners(corners);
  for (TVec2& point : q) point = canvasLens.ToPinhole(point);
  TPlaneMapping rectangleToCanvas = BilinearMappingThrough(q, width, height);
  perspectiveUsed = perspective && PerspectiveMappingThrough(q, width, height, rectangleToCanvas);
  return {rectangleToCanvas.Then(canvasLens.canvasToPicture), canvasLens.lens};
}

double TBlendView::Zoom() const {
  return std::exp2(static_cast<double>(zoomStep) / kZoomStepsPerDoubling);
}

TVec2 TBlendView::ScreenToRectangle(TVec2 screen) const {
  const double zoom = Zoom();
  return {topLeft.x + (screen.x + 0.5) / zoom - 0.5, topLeft.y + (screen.y + 0.5) / zoom - 0.5};
}

TVec2 TBlendView::RectangleToScreen(TVec2 rectangle) const {
  const double zoom = Zoom();
  return {(rectangle.x + 0.5 - topLeft.x) * zoom - 0.5, (rectangle.y + 0.5 - topLeft.y) * zoom - 0.5};
}

void TBlendView::ZoomAbout(TVec2 anchor, int steps, int width, int height) {
  const TVec2 fixed = ScreenToRectangle(anchor);
  zoomStep = std::clamp(zoomStep + steps, 0, kMaxZoomStep);
  const double zoom = Zoom();
  topLeft = {fixed.x + 0.5 - (anchor.x + 0.5) / zoom, fixed.y + 0.5 - (anchor.y + 0.5) / zoom};
  KeepInside(width, height);
}

void TBlendView::PanBy(double dx, double dy, int width, int height) {
  const double zoom = Zoom();
  topLeft = {topLeft.x - dx / zoom, topLeft.y - dy / zoom};
  KeepInside(width, height);
}

void TBlendView::Cover(int pixels, int width, int height) {
  if (pixels == coveredRight) return;
  coveredRight = pixels;
  KeepInside(width, height);
}

void TBlendView::KeepInside(int width, int height) {
  const double zoom = Zoom();
  // The rectangle's right edge may come as far left as the covered part's edge.
  const double uncovered = width - std::clamp(coveredRight, 0, width);
  topLeft.x = std::clamp(topLeft.x, 0.0, std::max(width - width / zoom, width - uncovered / zoom));
  topLeft.y = std::clamp(topLeft.y, 0.0, height - height / zoom);
}

std::string ZoomLabel(const TBlendView& view) {
  return std::to_string(static_cast<int>(std::lround(view.Zoom() * 100))) + "%";
}
