// Bilinear resampling to an exact size.
//
// Target pixel (i, j) samples the source at
//   x = (i + 0.5) * sw / w - 0.5,   y = (j + 0.5) * sh / h - 0.5,
// clamped to [0, sw - 1] and [0, sh - 1]. Both coordinates are rationals with
// denominators 2w and 2h, so each tap's weight is kept as an exact integer numerator and
// a channel's value is the exact integer sum  sum(p * wx * wy) / (4 w h).  That quotient
// is rounded to nearest, halves upward; the result is the exact bilinear value rounded,
// independent of floating-point contraction or the compiler's choices.
//
// Column taps and weights are computed once per call; rows are walked once, in bands
// shared among the cores, so the cost is proportional to the target size (a
// 12-megapixel source costs no more than a small one beyond the two source rows each
// target row reads).
#include <vector>

#include "imaging/parallel.h"
#include "imaging/pixmap.h"

namespace {

// One axis of the sampling grid: for target index t, the two source indices and the
// weight numerator of the second one (out of 2 * targetSize).
struct TAxisTap {
  int first;
  int second;
  int64_t weight;
};

std::vector<TAxisTap> AxisTaps(int sourceSize, int targetSize) {
  std::vector<TAxisTap> taps(static_cast<size_t>(targetSize));
  const int64_t denominator = 2 * int64_t{targetSize};
  for (int t = 0; t < targetSize; ++t) {
    // Position numerator over 2 * targetSize: (2t + 1) * sourceSize - targetSize.
    const int64_t numerator = (2 * int64_t{t} + 1) * sourceSize - targetSize;
    TAxisTap& tap = taps[static_cast<size_t>(t)];
    if (numerator <= 0) {
      tap = {0, 0, 0};
    } else if (numerator / denominator >= sourceSize - 1) {
      tap = {sourceSize - 1, sourceSize - 1, 0};
    } else {
      const int index = static_cast<int>(numerator / denominator);
      tap = {index, index + 1, numerator % denominator};
    }
  }
  return taps;
}

template <int Channels>
void ResampleRows(const TPixmap& source, TPixmap& target, const std::vector<TAxisTap>& columns,
                  const std::vector<TAxisTap>& rows, int begin, int end) {
  const int64_t wx = 2 * int64_t{target.width};
  const int64_t wy = 2 * int64_t{target.height};
  // The weights add up to wx * wy. Multiplying by its reciprocal in double is off by at
  // most ~1e-13 for values below 256, while distinct sums lie at least 1 / (wx * wy) apart
  // (far above 1e-12 for any pixmap that fits in memory). The 1e-12 nudge therefore only
  // lifts an exact half that the multiplication left a hair low, rounding halves upward.
  const double scale = 1.0 / (static_cast<double>(wx) * static_cast<double>(wy));
  constexpr double kHalfUp = 0.5 + 1e-12;

  for (int j = begin; j < end; ++j) {
    const TAxisTap& row = rows[static_cast<size_t>(j)];
    const uint8_t* top = source.Row(row.first);
    const uint8_t* bottom = source.Row(row.second);
    const int64_t bottomWeight = row.weight;
    const int64_t topWeight = wy - bottomWeight;
    uint8_t* out = target.Row(j);
    for (int i = 0; i < target.width; ++i) {
      const TAxisTap& column = columns[static_cast<size_t>(i)];
      const uint8_t* topLeft = top + column.first * Channels;
      const uint8_t* topRight = top + column.second * Channels;
      const uint8_t* bottomLeft = bottom + column.first * Channels;
      const uint8_t* bottomRight = bottom + column.second * Channels;
      const int64_t rightWeight = column.weight;
      const int64_t leftWeight = wx - rightWeight;
      for (int c = 0; c < Channels; ++c) {
        const int64_t upper = topLeft[c] * leftWeight + topRight[c] * rightWeight;
        const int64_t lower = bottomLeft[c] * leftWeight + bottomRight[c] * rightWeight;
        const int64_t sum = upper * topWeight + lower * bottomWeight;
        out[c] = static_cast<uint8_t>(static_cast<double>(sum) * scale + kHalfUp);
      }
      out += Channels;
    }
  }
}

}  // namespace

std::shared_ptr<TPixmap> ResizePixmap(const TPixmap& source, int width, int height) {
  if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0) return nullptr;
  auto target = TPixmap::Create(width, height, source.format);
  const std::vector<TAxisTap> columns = AxisTaps(source.width, target->width);
  const std::vector<TAxisTap> rows = AxisTaps(source.height, target->height);
  // Rows are independent and each is computed exactly, so bands on several cores give
  // the same pixels as one loop.
  ParallelBands(height, [&](int begin, int end) {
    if (source.format == TPixelFormat::RGBA8) {
      ResampleRows<4>(source, *target, columns, rows, begin, end);
    } else {
      ResampleRows<3>(source, *target, columns, rows, begin, end);
    }
  });
  return target;
}
