#pragma once
// A photo's lens: the radial distortion that bends a pinhole camera's straight lines,
// about the photo's centre. A point that a pinhole camera would put at u lands at
//   d = c + (u - c) (1 + k1 r^2 + k2 r^4),   r = |u - c| / R,
// with c the photo's middle ((width - 1) / 2, (height - 1) / 2 in pixel centres) and R
// half its diagonal, so the terms mean the same at any resolution: k1 = -0.03 moves a
// point at the photo's corner 3% of the half diagonal inwards (barrel), k1 > 0 outwards
// (pincushion). Terms of zero are no lens at all: every point stays exactly where it is.
// No window and no global state: the application, the alignment and the tests share it.
#include <cmath>

struct TLensTerms {
  double k1 = 0;
  double k2 = 0;

  bool IsNone() const { return k1 == 0 && k2 == 0; }
  bool operator==(const TLensTerms&) const = default;
};

struct TLensPoint {
  double x = 0;
  double y = 0;
};

class TLens {
 public:
  TLens() = default;  // no lens
  TLens(TLensTerms terms, int photoWidth, int photoHeight);

  const TLensTerms& Terms() const { return terms_; }
  bool IsNone() const { return terms_.IsNone(); }

  // Pinhole position to photo position. Beyond the radius where the distortion turns
  // back on itself (far outside any photo for a real lens) no photo point shows it: the
  // result is not finite there.
  TLensPoint Distort(TLensPoint pinhole) const;
  // Photo position to pinhole position, the inverse of Distort.
  TLensPoint Undistort(TLensPoint photo) const;

 private:
  // The factor 1 + k1 r^2 + k2 r^4 for r^2 = `r2`.
  double Factor(double r2) const { return 1 + r2 * (terms_.k1 + r2 * terms_.k2); }

  TLensTerms terms_;
  double cx_ = 0, cy_ = 0;
  double inverseR2_ = 1;  // 1 / R^2
  // The largest r^2 up to which distorted radii still grow with r.
  double foldR2_ = INFINITY;
};
