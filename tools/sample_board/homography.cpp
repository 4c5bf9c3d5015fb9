/*
 * Applies, chains and inverts projective maps held as nine row-major numbers. The overall scale of
 * a map has no effect on the points it yields, because applying it divides by the third
 * coordinate.
 */
#include "homography.h"

TPoint ApplyHomography(const THomography& h, TPoint p) {
  // Must not be zero at p; points where it vanishes have no finite image.
  const double w = h[6] * p.x + h[7] * p.y + h[8];
  return {(h[0] * p.x + h[1] * p.y + h[2]) / w, (h[3] * p.x + h[4] * p.y + h[5]) / w};
}

// The product applies b first and then a.
THomography MultiplyHomographies(const THomography& a, const THomography& b) {
  THomography product{};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      for (int k = 0; k < 3; ++k) {
        product[row * 3 + column] += a[row * 3 + k] * b[k * 3 + column];
      }
    }
  }
  return product;
}

THomography InvertHomography(const THomography& h) {
  // The adjugate: any non-zero multiple of the inverse is the same projective map.
  THomography inverse{h[4] * h[8] - h[5] * h[7], h[2] * h[7] - h[1] * h[8], h[1] * h[5] - h[2] * h[4],
                      h[5] * h[6] - h[3] * h[8], h[0] * h[8] - h[2] * h[6], h[2] * h[3] - h[0] * h[5],
                      h[3] * h[7] - h[4] * h[6], h[1] * h[6] - h[0] * h[7], h[0] * h[4] - h[1] * h[3]};
  // This is h[0] * h[4] - h[1] * h[3], which must be non-zero for the division.
  const double scale = inverse[8];
  for (double& value : inverse) {
    value /= scale;
  }
  return inverse;
}
