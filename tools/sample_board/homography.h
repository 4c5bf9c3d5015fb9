#pragma once
// 3 x 3 projective maps stored row-major, acting on (x, y, 1).
#include <array>

#include "board_layout.h"

using THomography = std::array<double, 9>;

TPoint ApplyHomography(const THomography& h, TPoint p);
THomography MultiplyHomographies(const THomography& a, const THomography& b);
// The inverse, scaled so that its [8] is 1; h must be invertible.
THomography InvertHomography(const THomography& h);
