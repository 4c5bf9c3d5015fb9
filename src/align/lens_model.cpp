#include "align/lens_model.h"

#include <algorithm>
#include <limits>

TLens::TLens(TLensTerms terms, int photoWidth, int photoHeight)
    : terms_(terms), cx_((photoWidth - 1) / 2.0), cy_((photoHeight - 1) / 2.0) {
  const double halfDiagonal = std::hypot(photoWidth, photoHeight) / 2;
  inverseR2_ = 1 / (halfDiagonal * halfDiagonal);
  // d(r f(r))/dr = 1 + 3 k1 r^2 + 5 k2 r^4: the first positive r^2 where it reaches zero.
  const double a = 5 * terms.k2, b = 3 * terms.k1;
  double fold = INFINITY;
  auto consider = [&fold](double s) {
    if (s > 0 && s < fold) fold = s;
  };
  if (a == 0) {
    if (b < 0) consider(-1 / b);
  } else {
    const double discriminant = b * b - 4 * a;
    if (discriminant >= 0) {
      const double root = std::sqrt(discriminant);
      consider((-b - root) / (2 * a));
      consider((-b + root) / (2 * a));
    }
  }
  foldR2_ = fold;
}

TLensPoint TLens::Distort(TLensPoint pinhole) const {
  if (IsNone()) return pinhole;
  const double dx = pinhole.x - cx_, dy = pinhole.y - cy_;
  const double r2 = (dx * dx + dy * dy) * inverseR2_;
  if (!(r2 < foldR2_)) return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
  const double f = Factor(r2);
  return {cx_ + dx * f, cy_ + dy * f};
}

TLensPoint TLens::Undistort(TLensPoint photo) const {
  if (IsNone()) return photo;
  const double dx = photo.x - cx_, dy = photo.y - cy_;
  // Newton's method on the radius: s f(s^2) = t, from s = t; a few steps settle it to
  // rounding for any lens that keeps the photo unfolded.
  const double t = std::sqrt((dx * dx + dy * dy) * inverseR2_);
  if (t == 0) return photo;
  const double sMax = std::sqrt(foldR2_);
  double s = std::min(t, sMax);
  for (int i = 0; i < 20; ++i) {
    const double s2 = s * s;
    const double slope = 1 + s2 * (3 * terms_.k1 + 5 * terms_.k2 * s2);
    if (!(slope > 0)) break;
    const double step = (s * Factor(s2) - t) / slope;
    s = std::min(s - step, sMax);
    if (std::abs(step) < 1e-15) break;
  }
  const double scale = s / t;
  return {cx_ + dx * scale, cy_ + dy * scale};
}
