#include "camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct TVector {
  double x, y, z;
};

TVector operator*(double s, TVector v) { return {s * v.x, s * v.y, s * v.z}; }
TVector operator+(TVector a, TVector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double Dot(TVector a, TVector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TVector Cross(TVector a, TVector b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Rodrigues' rotation of v about the unit axis by angle radians.
TVector Rotate(TVector v, TVector axis, double angle) {
  return std::cos(angle) * v + std::sin(angle) * Cross(axis, v) + (Dot(axis, v) * (1 - std::cos(angle))) * axis;
}

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }

// The camera stands this many board widths from the board's centre: a close shot, so
// that a tilt gives a clearly perspective (not nearly affine) picture.
constexpr double kDistanceInBoardWidths = 1.3;

}  // namespace

THomography CameraHomography(const TCameraPose& pose, double boardWidthMm, double boardHeightMm, int photoWidth,
                             int photoHeight) {
  // World: the board in the plane z = 0, centred on the origin, x and y as on the board.
  // Camera axes: right, down, forward (a right-handed frame); from below, right runs
  // against board x.
  const double side = pose.fromBelow ? -1 : 1;
  TVector right{side, 0, 0};
  TVector down{0, 1, 0};
  TVector forward{0, 0, side};
  const double axisAngle = Radians(pose.tiltAxisDegrees);
  const TVector axis{std::cos(axisAngle), std::sin(axisAngle), 0};
  const double tilt = Radians(pose.tiltDegrees);
  right = Rotate(right, axis, tilt);
  down = Rotate(down, axis, tilt);
  forward = Rotate(forward, axis, tilt);
  const double turn = Radians(pose.turnDegrees);
  const TVector turnedRight = std::cos(turn) * right + std::sin(turn) * down;
  const TVector turnedDown = -std::sin(turn) * right + std::cos(turn) * down;
  const TVector centre = (-kDistanceInBoardWidths * boardWidthMm) * forward;

  // Board mm -> camera coordinates (right, down, forward) of points on the board.
  const THomography toCentre{1, 0, -boardWidthMm / 2, 0, 1, -boardHeightMm / 2, 0, 0, 1};
  const THomography view{turnedRight.x, turnedRight.y, -Dot(turnedRight, centre),
                         turnedDown.x,  turnedDown.y,  -Dot(turnedDown, centre),
                         forward.x,     forward.y,     -Dot(forward, centre)};
  const THomography boardToCamera = MultiplyHomographies(view, toCentre);

  // The focal length that makes the board fill the wanted share of the frame.
  double low[2] = {0, 0};
  double high[2] = {0, 0};
  for (const TPoint corner : {TPoint{0, 0}, TPoint{boardWidthMm, 0}, TPoint{boardWidthMm, boardHeightMm},
                              TPoint{0, boardHeightMm}}) {
    const TPoint p = ApplyHomography(boardToCamera, corner);
    low[0] = std::min(low[0], p.x);
    high[0] = std::max(high[0], p.x);
    low[1] = std::min(low[1], p.y);
    high[1] = std::max(high[1], p.y);
  }
  const double focal = pose.fill / std::max((high[0] - low[0]) / photoWidth, (high[1] - low[1]) / photoHeight);
  const double centreX = (photoWidth - 1) / 2.0 + pose.shiftX * photoWidth;
  const double centreY = (photoHeight - 1) / 2.0 + pose.shiftY * photoHeight;
  const THomography intrinsics{focal, 0, centreX, 0, focal, centreY, 0, 0, 1};
  THomography boardToPhoto = MultiplyHomographies(intrinsics, boardToCamera);
  const double scale = boardToPhoto[8];
  for (double& value : boardToPhoto) {
    value /= scale;
  }
  return boardToPhoto;
}
