#pragma once
// The application's coordinate frames and every conversion between them, in one place.
//
//   window    pixels of the 1024 x 768 client area: the mouse, widgets, corner handles
//   canvas    window minus the canvas origin (10, 180): where a slot's picture is drawn
//   rectangle the W x H destination of the blend (W x H the canvas size), where both
//             faces coincide; marks and the Blend view's zoom and pan live here
//   picture   a slot's picture at full resolution, as the photo shows it
//   pinhole   the same picture as a pinhole camera would have taken it: a slot's lens
//             carries pinhole positions to picture positions (the same when it has none)
//   screen    the Blend view's canvas as it is shown at the current zoom and pan
//
// Positions are pixel-centred in every frame: pixel i covers [i - 0.5, i + 0.5), so a
// corner handle at window pixel (x, y) means the centre of that pixel, and the handle's
// position maps exactly onto the rectangle's corner.
#include <array>
#include <string>

#include "align/lens_model.h"

struct TVec2 {
  double x = 0;
  double y = 0;
};

// p' = (m[0] x + m[1] y + m[2], m[3] x + m[4] y + m[5]).
struct TAffine2 {
  std::array<double, 6> m{1, 0, 0, 0, 1, 0};
  TVec2 Apply(TVec2 p) const { return {m[0] * p.x + m[1] * p.y + m[2], m[3] * p.x + m[4] * p.y + m[5]}; }
  TAffine2 Inverse() const;
};

// The canvas position at which a slot's picture shows its full-resolution pixel, for
// the slot's flips and turn: the fitted picture covers the whole canvas in every
// orientation, so the fit's own size cancels out.
struct TOrientation {
  int flipX = 0;
  int flipY = 0;
  int rotationIndex = 0;
};
TAffine2 PictureToCanvas(const TOrientation& orientation, int pictureWidth, int pictureHeight,
                         int canvasWidth, int canvasHeight);

// A mapping of the plane of the form
//   p(x, y) = (n0 + nx x + ny y + nxy x y) / (d0 + dx x + dy y)
// which holds both ways of stretching a quadrilateral onto the rectangle: the bilinear
// one (constant denominator) and the perspective one (no xy term). It stays of this form
// when an affine map follows it or a scaling of the axes comes before it, which is how
// the Blend view goes from screen pixels to picture pixels in one step.
struct TPlaneMapping {
  TVec2 n0, nx, ny, nxy;
  double d0 = 1, dx = 0, dy = 0;

  TVec2 Map(TVec2 p) const;
  // This mapping followed by `after`.
  TPlaneMapping Then(const TAffine2& after) const;
  // `before` (x' = sx x + ox, y' = sy y + oy) followed by this mapping.
  TPlaneMapping AfterScaling(double sx, double ox, double sy, double oy) const;
};

// Rectangle frame to canvas through a slot's handles (window coordinates, corner order
// 0..3 clockwise from the top-left): the rectangle's corners (0, 0), (W, 0), (W, H), (0, H)
// go to the four handles. The bilinear mapping is the classic one (u = x / W, v = y / H);
// the perspective one is the homography through the same four points.
TPlaneMapping BilinearMapping(const std::array<float, 8>& corners, int width, int height);
// False, leaving `mapping` alone, when the handles do not outline a convex quadrilateral
// (coincident handles, three in a line, a crossed or dented outline): no homography
// maps the rectangle onto such a shape.
bool PerspectiveMapping(const std::array<float, 8>& corners, int width, int height, TPlaneMapping& mapping);
// The same through four canvas points, corner k at q[k].
TPlaneMapping BilinearMappingThrough(const std::array<TVec2, 4>& q, int width, int height);
bool PerspectiveMappingThrough(const std::array<TVec2, 4>& q, int width, int height, TPlaneMapping& mapping);

// A slot's lens seen from the canvas: canvas positions of the picture as shown to and
// from canvas positions of its pinhole frame, through the slot's orientation and fit.
struct TCanvasLens {
  TAffine2 canvasToPicture;
  TLens lens;

  TVec2 ToPinhole(TVec2 canvas) const;
  TVec2 FromPinhole(TVec2 canvas) const;
};

// Rectangle (or screen) position to picture position: a plane mapping into the picture's
// pinhole frame, then the picture's lens. Without a lens it is the plane mapping alone,
// bit for bit.
struct TPictureMapping {
  TPlaneMapping plane;
  TLens lens;

  // Not explicit: a plane mapping is a picture mapping without a lens.
  TPictureMapping(const TPlaneMapping& plane = {}, const TLens& lens = {}) : plane(plane), lens(lens) {}
  TVec2 Map(TVec2 p) const;
  TPictureMapping AfterScaling(double sx, double ox, double sy, double oy) const {
    return {plane.AfterScaling(sx, ox, sy, oy), lens};
  }
};

// A slot's rectangle frame to its picture. The handles stay where the user sees them, on
// the picture as the photo shows it (so dragging, the loupe and old sessions are as
// before): the corner mapping runs through the pinhole positions under them, and the
// lens brings its points back to the photo, so each of the rectangle's corners still
// lands exactly under its handle. Perspective when asked for and the handles allow it;
// `perspectiveUsed` tells which.
TPictureMapping HandlesToPicture(const std::array<float, 8>& corners, const TCanvasLens& canvasLens, int width,
                                 int height, bool perspective, bool& perspectiveUsed);

// The Blend view's zoom and pan. The zoom goes in steps of a quarter octave from 1x (the
// whole rectangle fills the canvas, the classic view) to kMaxZoomStep; the view never
// shows anything beyond the rectangle's edges.
constexpr int kZoomStepsPerDoubling = 4;
constexpr int kMaxZoomStep = 6 * kZoomStepsPerDoubling;  // 64x
struct TBlendView {
  int zoomStep = 0;
  TVec2 topLeft;  // the rectangle-frame edge shown at the canvas's top-left corner
  // How many pixels of the canvas's right side a panel covers: the view may then be
  // panned until the rectangle's right edge comes out from under it.
  int coveredRight = 0;

  double Zoom() const;
  // The whole rectangle fills the canvas.
  bool IsClassic() const { return zoomStep == 0 && topLeft.x == 0 && topLeft.y == 0; }
  // Screen pixel (canvas-relative) to rectangle frame, and back.
  TVec2 ScreenToRectangle(TVec2 screen) const;
  TVec2 RectangleToScreen(TVec2 rectangle) const;
  // Changes the zoom by `steps`, keeping the rectangle point under screen pixel `anchor`
  // where it is (as far as the edges allow).
  void ZoomAbout(TVec2 anchor, int steps, int width, int height);
  // Moves the content by a screen distance (a drag by (dx, dy) moves it along).
  void PanBy(double dx, double dy, int width, int height);
  // A panel now covers `pixels` of the canvas's right side (0: none); a view panned for a
  // panel that has gone comes back inside the rectangle.
  void Cover(int pixels, int width, int height);
  void Reset() {
    zoomStep = 0;
    topLeft = {};
  }

 private:
  void KeepInside(int width, int height);
};

// Label of the zoom, as a whole percentage ("100%", "119%", ...).
std::string ZoomLabel(const TBlendView& view);
