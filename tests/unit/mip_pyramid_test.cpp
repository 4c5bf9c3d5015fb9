// The halved levels behind the detail view: rounded 2 x 2 means, odd edges averaged with
// themselves, a chain down to one pixel, recycled storage giving the same levels, and
// the same levels again when they are built while the rows arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "imaging/mip_pyramid.h"
#include "support/test_pictures.h"

namespace {

// Checks each level against the one directly above it, not against the full picture, because
// rounding at one level carries into the next.
TEST(MipPyramidTest, EachLevelIsTheRoundedMeanOfTheBlocksAbove) {
  for (const TPixelFormat format : {TPixelFormat::RGB8, TPixelFormat::RGBA8}) {
    const auto pyramid = BuildMipPyramid(RandomPixmap(13, 6, format, 3));
    // 13 x 6, 7 x 3, 4 x 2, 2 x 1, 1 x 1.
    const int sizes[][2] = {{13, 6}, {7, 3}, {4, 2}, {2, 1}, {1, 1}};
    // Must stop the test on a mismatch, since the loop below indexes sizes by level.
    ASSERT_EQ(pyramid->levels.size(), std::size(sizes));
    for (size_t k = 0; k < pyramid->levels.size(); ++k) {
      EXPECT_EQ(pyramid->levels[k]->width, sizes[k][0]);
      EXPECT_EQ(pyramid->levels[k]->height, sizes[k][1]);
      EXPECT_EQ(pyramid->levels[k]->format, format);
    }
    for (size_t k = 1; k < pyramid->levels.size(); ++k) {
      const TPixmap& above = *pyramid->levels[k - 1];
      const TPixmap& level = *pyramid->levels[k];
      for (int y = 0; y < level.height; ++y) {
        for (int x = 0; x < level.width; ++x) {
          // Halved sides round up, so an odd side leaves its last block half outside. At x = 6 of
          // the 13-wide picture, 2x + 1 = 13 is clamped to 12 and column 12 counts twice. The
          // unclamped 2x stays inside, at most 12 here.
          const int x1 = std::min(2 * x + 1, above.width - 1), y1 = std::min(2 * y + 1, above.height - 1);
          const uint32_t p[4] = {above.ReadPixel(2 * x, 2 * y), above.ReadPixel(x1, 2 * y), above.ReadPixel(2 * x, y1),
                                 above.ReadPixel(x1, y1)};
          for (int shift = 0; shift < 32; shift += 8) {
            int sum = 0;
            for (const uint32_t v : p) sum += (v >> shift) & 0xFF;
            // Adding 2 before the division rounds halves up: a sum of 6 gives 8 / 4 = 2, a sum of
            // 5 gives 7 / 4 = 1.
            ASSERT_EQ((level.ReadPixel(x, y) >> shift) & 0xFF, static_cast<uint32_t>((sum + 2) / 4))
                << "level " << k << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(MipPyramidTest, RecycledStorageGivesTheSameLevels) {
  auto recycled = BuildMipPyramid(RandomPixmap(64, 40, TPixelFormat::RGB8, 1));
  // Taken before the pyramid is moved away below; only the address is compared later.
  const uint8_t* firstLevelStorage = recycled->levels[1]->pixels.data();
  const auto picture = RandomPixmap(50, 30, TPixelFormat::RGB8, 2);
  const auto fresh = BuildMipPyramid(picture->Copy());
  const auto reused = BuildMipPyramid(picture->Copy(), std::move(recycled));
  ASSERT_EQ(reused->levels.size(), fresh->levels.size());
  for (size_t k = 0; k < fresh->levels.size(); ++k) EXPECT_EQ(reused->levels[k]->pixels, fresh->levels[k]->pixels);
  // Equal pixels alone would also come from a build that ignored the recycled pyramid; the
  // unchanged address shows that its buffer was taken over. The old level, 32 x 20, has room for
  // the new one, 25 x 15.
  EXPECT_EQ(reused->levels[1]->pixels.data(), firstLevelStorage);
}

TEST(MipPyramidTest, BuildingWhileRowsArriveGivesTheSameLevels) {
  // Odd and even sizes, rows reported one at a time, in steps that straddle level
  // boundaries, all at once, or never (Finish alone).
  struct TCase {
    // Rows added per report; 0 skips the reports.
    int width, height, step;
    TPixelFormat format;
  };
  const TCase cases[] = {{13, 6, 1, TPixelFormat::RGB8},    {37, 101, 3, TPixelFormat::RGBA8},
                         {64, 64, 16, TPixelFormat::RGB8},  {5, 300, 7, TPixelFormat::RGB8},
                         {40, 33, 33, TPixelFormat::RGBA8}, {40, 33, 0, TPixelFormat::RGB8}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " by " + std::to_string(c.step));
    const auto picture = RandomPixmap(c.width, c.height, c.format, 7);
    const auto expected = BuildMipPyramid(picture->Copy());
    TPyramidBuilder builder(picture, nullptr);
    // Reports are running totals, and the bound lets the last one overshoot so that it is clamped
    // to the height. With 101 rows by 3 they run 3, 6, ... 99, then 102 becomes 101.
    for (int rows = c.step; c.step > 0 && rows < c.height + c.step; rows += c.step) {
      builder.RowsReady(std::min(rows, c.height));
    }
    const auto built = builder.Finish();
    ASSERT_EQ(built->levels.size(), expected->levels.size());
    for (size_t k = 0; k < expected->levels.size(); ++k) {
      EXPECT_EQ(built->levels[k]->pixels, expected->levels[k]->pixels) << "level " << k;
    }
  }
}

// The widths halve from 4000 to 2000 to 1000. 1004 is just too wide for the third level, an exact
// 1000 x 750 still counts as covered, and 4001, wider than the picture itself, falls back to the
// full size.
TEST(MipPyramidTest, LevelCoveringIsTheSmallestStillLargeEnough) {
  const auto pyramid = BuildMipPyramid(TPixmap::Create(4000, 3000, TPixelFormat::RGB8));
  EXPECT_EQ(LevelCovering(*pyramid, 1004, 588).width, 2000);
  EXPECT_EQ(LevelCovering(*pyramid, 1000, 750).width, 1000);
  EXPECT_EQ(LevelCovering(*pyramid, 4001, 10).width, 4000);
}

}  // namespace
