// The bilinear resampler: exact values at the sampling positions, clamped edges, both
// pixel formats.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "imaging/pixmap.h"
#include "support/test_pictures.h"

namespace {

// Checks ResizePixmap against answers worked out independently of it. Small one-row pictures are
// built from ARGB values, resized and read back for comparison with literal lists; random pictures
// go through larger changes of size and are compared byte by byte with a second, floating-point
// bilinear formula. The remaining tests pin the two ends: an unchanged size must reproduce the
// bytes, and an unusable size must give null.
std::shared_ptr<TPixmap> Row(TPixelFormat format, std::initializer_list<uint32_t> argb) {
  auto pixmap = TPixmap::Create(static_cast<int>(argb.size()), 1, format);
  int x = 0;
  for (const uint32_t pixel : argb) pixmap->WritePixel(x++, 0, pixel);
  return pixmap;
}

// Reads row by row from the top left, the order in which the expected lists are written.
std::vector<uint32_t> Pixels(const TPixmap& pixmap) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < pixmap.height; ++y) {
    for (int x = 0; x < pixmap.width; ++x) pixels.push_back(pixmap.ReadPixel(x, y));
  }
  return pixels;
}

TEST(ResizePixmap, SameSizeCopiesExactly) {
  for (const TPixelFormat format : {TPixelFormat::RGB8, TPixelFormat::RGBA8}) {
    const auto source = RandomPixmap(13, 7, format, 1);
    // At equal sizes (t + 0.5) * 13 / 13 - 0.5 is t itself, so each weight is zero and nothing may
    // be rounded.
    const auto copy = ResizePixmap(*source, 13, 7);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->format, format);
    EXPECT_EQ(copy->pixels, source->pixels);
  }
}

TEST(ResizePixmap, InterpolatesAtTheSamplingPositions) {
  struct TCase {
    const char* name;
    TPixelFormat format;
    std::initializer_list<uint32_t> source;
    int width;
    std::vector<uint32_t> expected;
  };
  const TCase cases[] = {
      // 2 -> 4 samples at -0.25 (clamped to 0), 0.25, 0.75 and 1.25 (clamped to 1).
      {"widen_rgb", TPixelFormat::RGB8, {0xFF000000, 0xFF64C864}, 4, {0xFF000000, 0xFF193219, 0xFF4B964B, 0xFF64C864}},
      {"widen_rgba", TPixelFormat::RGBA8, {0x00000000, 0x64C86400}, 4, {0x00000000, 0x19321900, 0x4B964B00, 0x64C86400}},
      // 4 -> 2 samples at 0.5 and 2.5: the mean of each pair.
      {"narrow", TPixelFormat::RGB8, {0xFF0A0A0A, 0xFF141414, 0xFF646464, 0xFFC8C8C8}, 2, {0xFF0F0F0F, 0xFF969696}},
      // An exact half rounds upward.
      {"half_rounds_up", TPixelFormat::RGBA8, {0x00000000, 0xFFFFFFFF}, 1, {0x80808080}},
      // One source pixel: every sample clamps onto it.
      {"single_pixel", TPixelFormat::RGB8, {0xFF123456}, 3, {0xFF123456, 0xFF123456, 0xFF123456}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One row in and out puts the vertical position at 0, so only horizontal weights count: in
    // widen_rgb green 0 and 200 give 50 (0x32) at 0.25.
    const auto result = ResizePixmap(*Row(c.format, c.source), c.width, 1);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->format, c.format);
    EXPECT_EQ(Pixels(*result), c.expected);
  }
}

// With power-of-two target sides every sampling position and weight is a binary fraction,
// so this plain double-precision formula is exact and can serve as the reference.
uint8_t ReferenceSample(const TPixmap& source, int i, int j, int width, int height, int channel) {
  // Maps the centre of target pixel t to a source position. For 7 -> 16, t = 1 gives 1.5 * 7 / 16
  // - 0.5 = 0.15625: pixels 0 and 1, weight 0.15625.
  auto axis = [](int t, int sourceSize, int targetSize, int& first, int& second, double& weight) {
    const double position = std::clamp((t + 0.5) * sourceSize / targetSize - 0.5, 0.0, sourceSize - 1.0);
    first = static_cast<int>(std::floor(position));
    // On the last source pixel both indices coincide and the weight is 0, so nothing beyond the
    // edge is read.
    second = std::min(first + 1, sourceSize - 1);
    weight = position - first;
  };
  int x0, x1, y0, y1;
  double fx, fy;
  axis(i, source.width, width, x0, x1, fx);
  axis(j, source.height, height, y0, y1, fy);
  const int bpp = BytesPerPixel(source.format);
  auto at = [&](int x, int y) { return static_cast<double>(source.Row(y)[x * bpp + channel]); };
  const double value = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
  // The value is never negative, so this rounds halves up: 127.5 becomes 128.
  return static_cast<uint8_t>(std::floor(value + 0.5));
}

TEST(ResizePixmap, MatchesTheBilinearFormulaUpAndDown) {
  // Source width and height, then target width and height. Targets must stay powers of two, or the
  // reference is no longer exact.
  const int sizes[][4] = {{7, 5, 16, 8}, {13, 11, 4, 2}, {3, 17, 32, 1}, {40, 30, 8, 16}};
  unsigned seed = 10;
  for (const TPixelFormat format : {TPixelFormat::RGB8, TPixelFormat::RGBA8}) {
    for (const auto& size : sizes) {
      const auto source = RandomPixmap(size[0], size[1], format, seed++);
      const auto result = ResizePixmap(*source, size[2], size[3]);
      ASSERT_NE(result, nullptr);
      const int bpp = BytesPerPixel(format);
      for (int j = 0; j < size[3]; ++j) {
        for (int i = 0; i < size[2]; ++i) {
          for (int c = 0; c < bpp; ++c) {
            // A fatal assertion, so the first wrong byte ends the test instead of flooding the
            // log.
            ASSERT_EQ(result->Row(j)[i * bpp + c], ReferenceSample(*source, i, j, size[2], size[3], c))
                << size[0] << "x" << size[1] << " -> " << size[2] << "x" << size[3] << " at " << i << "," << j;
          }
        }
      }
    }
  }
}

TEST(ResizePixmap, RefusesEmptySizes) {
  const auto source = RandomPixmap(4, 4, TPixelFormat::RGB8, 3);
  EXPECT_EQ(ResizePixmap(*source, 0, 4), nullptr);
  EXPECT_EQ(ResizePixmap(*source, 4, -1), nullptr);
  EXPECT_EQ(ResizePixmap(TPixmap{}, 4, 4), nullptr);
}

}  // namespace
