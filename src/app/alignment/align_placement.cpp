#include "app/alignment/align_placement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/app_state.h"

namespace {

TVec2 Apply(const THomography2& h, TVec2 p) {
  const double w = h[6] * p.x + h[7] * p.y + h[8];
  return {(h[0] * p.x + h[1] * p.y + h[2]) / w, (h[3] * p.x + h[4] * p.y + h[5]) / w};
}

THomography2 Inverse(const THomography2& h) {
  const double a = h[4] * h[8] - h[5] * h[7], b = h[5] * h[6] - h[3] * h[8], c = h[3] * h[7] - h[4] * h[6];
  const double det = h[0] * a + h[1] * b + h[2] * c;
  return {a / det,
          (h[2] * h[7] - h[1] * h[8]) / det,
          (h[1] * h[5] - h[2] * h[4]) / det,
          b / det,
          (h[0] * h[8] - h[2] * h[6]) / det,
          (h[2] * h[3] - h[0] * h[5]) / det,
          c / det,
          (h[1] * h[6] - h[0] * h[7]) / det,
          (h[0] * h[4] - h[1] * h[3]) / det};
}

// The perspective mapping through a slot's handles as a matrix: rectangle frame to
// canvas.
THomography2 RectangleToCanvas(const TPlaneMapping& m) {
  return {m.nx.x, m.ny.x, m.n0.x, m.nx.y, m.ny.y, m.n0.y, m.dx, m.dy, m.d0};
}

TAffine2 PictureToCanvasOf(const TSlotGeometry& slot, const TOrientation& orientation, int width, int height) {
  return PictureToCanvas(orientation, slot.pictureWidth, slot.pictureHeight, width, height);
}

TCanvasLens CanvasLensOf(const TSlotGeometry& slot, const TOrientation& orientation, int width, int height) {
  return {PictureToCanvasOf(slot, orientation, width, height).Inverse(),
          TLens(slot.lens, slot.pictureWidth, slot.pictureHeight)};
}

TVec2 WindowToCanvas(float x, float y) { return {x - double{kCanvasX}, y - double{kCanvasY}}; }

// The eight ways a slot can be shown: mirrored either way and turned.
std::vector<TOrientation> AllOrientations() {
  std::vector<TOrientation> all;
  for (int turn = 0; turn < 2; ++turn) {
    for (int flipY = 0; flipY < 2; ++flipY) {
      for (int flipX = 0; flipX < 2; ++flipX) all.push_back({flipX, flipY, turn});
    }
  }
  return all;
}

// B's orientation that shows the board as A does: B's canvas carried onto A's canvas is
// then neither mirrored nor turned, as near as a quarter turn allows, at the middle of
// B's picture.
TOrientation MatchingOrientation(const THomography2& bToA, const TSlotGeometry& a, const TSlotGeometry& b, int width,
                                 int height) {
  const TAffine2 aCanvas = PictureToCanvasOf(a, a.orientation, width, height);
  const TVec2 middle{b.pictureWidth / 2.0, b.pictureHeight / 2.0};
  TOrientation best;
  double bestScore = -2;
  for (const TOrientation& candidate : AllOrientations()) {
    const TAffine2 bToCanvas = PictureToCanvasOf(b, candidate, width, height);
    const TAffine2 canvasToB = bToCanvas.Inverse();
    auto map = [&](TVec2 canvasB) { return aCanvas.Apply(Apply(bToA, canvasToB.Apply(canvasB))); };
    const TVec2 at = bToCanvas.Apply(middle);
    const TVec2 o = map(at), ex = map({at.x + 1, at.y}), ey = map({at.x, at.y + 1});
    const double j00 = ex.x - o.x, j10 = ex.y - o.y, j01 = ey.x - o.x, j11 = ey.y - o.y;
    if (j00 * j11 - j01 * j10 <= 0) continue;
    // The cosine of the turn that the polar decomposition of the Jacobian leaves.
    const double score = (j00 + j11) / std::hypot(j00 + j11, j10 - j01);
    if (score > bestScore) {
      bestScore = score;
      best = candidate;
    }
  }
  return best;
}

// The four points in the order of the handles: clockwise on screen from the top-left.
std::array<TVec2, 4> Clockwise(std::array<TVec2, 4> q) {
  TVec2 centre;
  for (const TVec2& p : q) centre = {centre.x + p.x / 4, centre.y + p.y / 4};
  // y runs down, so a growing angle turns clockwise on screen.
  std::sort(q.begin(), q.end(), [centre](TVec2 u, TVec2 v) {
    return std::atan2(u.y - centre.y, u.x - centre.x) < std::atan2(v.y - centre.y, v.x - centre.x);
  });
  const auto topLeft =
      std::min_element(q.begin(), q.end(), [](TVec2 u, TVec2 v) { return u.x + u.y < v.x + v.y; });
  std::rotate(q.begin(), topLeft, q.end());
  return q;
}

bool InsideCanvas(TVec2 p, int width, int height) {
  return p.x >= 0 && p.y >= 0 && p.x <= width - 1 && p.y <= height - 1;
}

std::array<float, 8> ToWindow(const std::array<TVec2, 4>& canvas) {
  std::array<float, 8> corners{};
  for (int k = 0; k < 4; ++k) {
    corners[2 * k] = static_cast<float>(canvas[k].x + kCanvasX);
    corners[2 * k + 1] = static_cast<float>(canvas[k].y + kCanvasY);
  }
  return corners;
}

}  // namespace

std::array<TVec2, 4> HandlesInPicture(const TSlotGeometry& slot, int canvasWidth, int canvasHeight) {
  const TAffine2 canvasToPicture = PictureToCanvasOf(slot, slot.orientation, canvasWidth, canvasHeight).Inverse();
  std::array<TVec2, 4> points;
  for (int k = 0; k < 4; ++k) {
    points[k] = canvasToPicture.Apply(WindowToCanvas(slot.corners[2 * k], slot.corners[2 * k + 1]));
  }
  return points;
}

std::optional<TVec2> PictureToRectangle(const TSlotGeometry& a, TVec2 inPicture, int canvasWidth, int canvasHeight) {
  const TCanvasLens lens = CanvasLensOf(a, a.orientation, canvasWidth, canvasHeight);
  bool perspectiveUsed = false;
  const TPictureMapping mapping = HandlesToPicture(a.corners, lens, canvasWidth, canvasHeight, true, perspectiveUsed);
  if (!perspectiveUsed) return std::nullopt;
  const TLensPoint pinhole = lens.lens.Undistort({inPicture.x, inPicture.y});
  return Apply(Inverse(RectangleToCanvas(mapping.plane)), {pinhole.x, pinhole.y});
}

std::optional<TAlignPlacement> PlaceAlignment(const THomography2& bToA, const std::optional<std::array<TVec2, 4>>& boardInA,
                                              const TSlotGeometry& a, const TSlotGeometry& b, int width, int height) {
  TAlignPlacement placement;
  placement.orientationB = MatchingOrientation(bToA, a, b, width, height);
  const TAffine2 aCanvas = PictureToCanvasOf(a, a.orientation, width, height);
  const TAffine2 bCanvas = PictureToCanvasOf(b, placement.orientationB, width, height);
  const TLens lensA(a.lens, a.pictureWidth, a.pictureHeight), lensB(b.lens, b.pictureWidth, b.pictureHeight);
  const TCanvasLens canvasLensA{aCanvas.Inverse(), lensA};
  const THomography2 aToB = Inverse(bToA);

  // The frame is laid in A's pinhole frame, where the mapping is projective.
  std::array<float, 8> wanted = a.corners;
  if (boardInA) {
    std::array<TVec2, 4> canvas;
    for (int k = 0; k < 4; ++k) canvas[k] = aCanvas.Apply((*boardInA)[k]);
    wanted = ToWindow(Clockwise(canvas));
  }
  std::array<TVec2, 4> wantedPinhole;
  for (int k = 0; k < 4; ++k) {
    wantedPinhole[k] = canvasLensA.ToPinhole(WindowToCanvas(wanted[2 * k], wanted[2 * k + 1]));
  }
  TPlaneMapping frame;
  if (!PerspectiveMappingThrough(wantedPinhole, width, height, frame)) return std::nullopt;
  // Shrunk about the rectangle's middle until every handle of both slots fits: the
  // handles then frame the same board rectangle a little inside its corners.
  for (double shrink = 1.0; shrink > 0.3; shrink *= 0.98) {
    const double w = width, h = height;
    const TVec2 rectangle[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    std::array<TVec2, 4> inA, inB;
    bool fits = true;
    for (int k = 0; k < 4; ++k) {
      const TVec2 r{w / 2 + (rectangle[k].x - w / 2) * shrink, h / 2 + (rectangle[k].y - h / 2) * shrink};
      const TVec2 canvas = canvasLensA.FromPinhole(frame.Map(r));
      // B's handle goes under the very point A's handle is stored at.
      inA[k] = WindowToCanvas(static_cast<float>(canvas.x + kCanvasX), static_cast<float>(canvas.y + kCanvasY));
      const TVec2 pictureA = aCanvas.Inverse().Apply(inA[k]);
      const TLensPoint pinholeA = lensA.Undistort({pictureA.x, pictureA.y});
      const TVec2 pinholeB = Apply(aToB, {pinholeA.x, pinholeA.y});
      const TLensPoint inPictureB = lensB.Distort({pinholeB.x, pinholeB.y});
      inB[k] = bCanvas.Apply({inPictureB.x, inPictureB.y});
      fits = fits && InsideCanvas(inA[k], width, height) && InsideCanvas(inB[k], width, height);
    }
    if (fits) {
      placement.cornersA = ToWindow(inA);
      placement.cornersB = ToWindow(inB);
      return placement;
    }
  }
  return std::nullopt;
}
