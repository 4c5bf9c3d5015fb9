// Rectifying: the fast rectifier against the plain per-pixel oracle, the fixed points
// the user relies on, and what happens outside the grab.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "app/app_state.h"
#include "app/blend_view/blend.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/rectify_reference.h"

namespace {

// A canvas-sized grab whose every pixel tells where it came from.
std::shared_ptr<TPixmap> CoordinateGrab(int w = 1004, int h = 578) {
  auto grab = TPixmap::Create(w, h, TPixelFormat::RGBA8);
  for (int y = 0; y < h; ++y) {
    // Packs x above the low twelve bits and y into them, under an alpha of 0xFF. Pixel (260, 70)
    // becomes 0xFF104046. Both sides have to stay below 4096 or the fields would overlap. The full
    // alpha keeps each written pixel different from 0, which stands for transparent in these
    // tests.
    for (int x = 0; x < w; ++x) grab->WritePixel(x, y, 0xFF000000u | (static_cast<uint32_t>(x) << 12) | y);
  }
  return grab;
}

// Must pack exactly as CoordinateGrab does, since tests compare its result with rectified pixels.
uint32_t SourceOf(int x, int y) { return 0xFF000000u | (static_cast<uint32_t>(x) << 12) | y; }

std::shared_ptr<TPixmap> RectifyFast(const TPixmap& grab, const std::array<float, 8>& corners) {
  // Rectify writes into a pixmap its caller supplies; here that has the size and format of the
  // grab. No kernel is named, so the default one runs.
  auto out = TPixmap::Create(grab.width, grab.height, grab.format);
  Rectify(grab, corners, *out);
  return out;
}

TEST(RectifyTest, DefaultCornersStartAtGrabPixel260_70) {
  auto grab = CoordinateGrab();
  auto out = RectifyFast(*grab, {270, 250, 724, 250, 724, 568, 270, 568});
  // Corners are window positions, while grab pixels count from the canvas corner at (10, 180). The
  // first corner (270, 250) therefore lands on 270 - 10 = 260 and 250 - 180 = 70.
  EXPECT_EQ(out->ReadPixel(0, 0), SourceOf(260, 70));
}

TEST(RectifyTest, CanvasQuadrilateralReproducesTheGrabUpToSinglePrecision) {
  auto grab = CoordinateGrab();
  // Spans 1014 - 10 = 1004 by 758 - 180 = 578, the size of the grab, so each pixel should map to
  // itself apart from rounding.
  auto out = RectifyFast(*grab, {10, 180, 1014, 180, 1014, 758, 10, 758});
  EXPECT_EQ(out->ReadPixel(0, 0), SourceOf(0, 0));
  EXPECT_EQ(out->ReadPixel(500, 100), SourceOf(500, 100));
  // 315 / 578 * 578 rounds to just below 315 in single precision.
  EXPECT_EQ(out->ReadPixel(0, 315), SourceOf(0, 314));
}

TEST(RectifyTest, MatchesThePlainFormulaBitForBit) {
  auto grab = CoordinateGrab();
  // The fixed seed gives the same random quadrilateral on each run with a given standard library,
  // so a failure can be repeated.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> anywhere(-300.0f, 1300.0f);
  // Each entry holds four x, y pairs. Output pixel (0, 0) starts at the first pair, and the order
  // of the others decides mirroring and turning.
  const std::array<float, 8> quads[] = {
      {270, 250, 724, 250, 724, 568, 270, 568},
      {10, 180, 1014, 180, 1014, 758, 10, 758},
      {33.5f, 190.25f, 1000.75f, 201, 990, 740.5f, 20, 700},
      {724, 568, 270, 250, 724, 250, 270, 568},  // self-intersecting
      {1014, 180, 10, 180, 10, 758, 1014, 758},  // mirrored: offsets fall along a row
      {1014, 180, 1014, 758, 10, 758, 10, 180},  // turned a quarter: a row reads down a column
      {20, 170, 1000, 240, 1010, 760, 5, 700},   // sixteen pixels of a row cross a row of the grab downwards,
      {20, 240, 1000, 170, 1010, 700, 5, 760},   // upwards,
      {1000, 170, 20, 240, 5, 700, 1010, 760},   // and mirrored
      {-800, 180, 1800, 180, 1800, 758, -800, 758},  // wider than the grab: more than 32 apart
      {anywhere(random), anywhere(random), anywhere(random), anywhere(random), anywhere(random),
       anywhere(random), anywhere(random), anywhere(random)},
  };
  const TRectifyKernel kernels[] = {TRectifyKernel::Fastest, TRectifyKernel::Avx512, TRectifyKernel::Avx2,
                                    TRectifyKernel::Plain};
  for (const auto& corners : quads) {
    auto oracle = TPixmap::Create(grab->width, grab->height, grab->format);
    // The oracle is worked out once for each quadrilateral and shared by the kernels, so they are
    // held to the same bits as one another.
    RectifyReference(*grab, corners, *oracle);
    for (TRectifyKernel kernel : kernels) {
      // Skips instruction sets this machine cannot run; calling such a kernel could stop the whole
      // test program.
      if (!RectifyKernelRuns(kernel)) continue;
      auto out = TPixmap::Create(grab->width, grab->height, grab->format);
      Rectify(*grab, corners, *out, kernel);
      EXPECT_EQ(out->pixels, oracle->pixels) << "kernel " << static_cast<int>(kernel) << ", corners "
                                              << corners[0] << "," << corners[1];
    }
  }
}

TEST(RectifyTest, GrabsSmallerThanAStepMatchThePlainFormula) {
  // Measured against runs of sixteen pixels, a width of 5 does not fill one, 16 fills exactly one,
  // and 33 leaves a single pixel after two.
  for (const auto& [w, h] : {std::pair{5, 4}, std::pair{16, 2}, std::pair{33, 1}}) {
    auto grab = CoordinateGrab(w, h);
    const float right = 10.0f + static_cast<float>(w), bottom = 180.0f + static_cast<float>(h);
    // The first quadrilateral covers the grab exactly, and the second swaps left and right. For
    // width 5 the x values are 10 and 15.
    for (const std::array<float, 8>& corners : {std::array<float, 8>{10, 180, right, 180, right, bottom, 10, bottom},
                                                std::array<float, 8>{right, 180, 10, 180, 10, bottom, right, bottom}}) {
      auto oracle = TPixmap::Create(w, h, grab->format);
      RectifyReference(*grab, corners, *oracle);
      EXPECT_EQ(RectifyFast(*grab, corners)->pixels, oracle->pixels) << w << " x " << h;
    }
  }
}

TEST(RectifyTest, PositionsOutsideTheGrabAreTransparentAndNeverRead) {
  auto grab = CoordinateGrab(100, 50);
  // Corners far outside on every side: most destination pixels map outside the grab.
  auto out = RectifyFast(*grab, {-5000, -5000, 5000, -4000, 6000, 6000, -4000, 5000});
  int transparent = 0;
  for (int y = 0; y < out->height; ++y) {
    for (int x = 0; x < out->width; ++x) {
      const uint32_t pixel = out->ReadPixel(x, y);
      if (pixel == 0) {
        ++transparent;
      } else {
        // The grab holds only opaque pixels, so any other alpha means the value did not come from
        // it.
        EXPECT_EQ(pixel >> 24, 0xFFu);
      }
    }
  }
  // More than 2500 of the 5000 pixels have to be transparent, which shows that the corners really
  // reach outside.
  EXPECT_GT(transparent, out->width * out->height / 2);
  EXPECT_EQ(out->ReadPixel(0, 0), 0u);
}

class MakeBlendTest : public ::testing::Test {
 protected:
  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
};

TEST_F(MakeBlendTest, TwoRunsGiveIdenticalPicturesAndReuseTheStorage) {
  driver.Frame(0, 0, false);
  app.canvasGrabs = {CoordinateGrab(), CoordinateGrab()};
  testing::internal::CaptureStdout();
  MakeBlend();
  // Holding the first pixmap and image keeps their addresses from being reused, so the pointer
  // comparisons below mean something.
  const auto firstPixmap = app.warpedPixmaps[0];
  // A copy, because the second run writes into the same storage.
  const auto firstPixels = firstPixmap->pixels;
  const auto firstImage = app.warpedImages[0];
  MakeBlend();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "makeblend\nmakeblend\n");
  EXPECT_EQ(app.warpedPixmaps[0], firstPixmap);
  EXPECT_EQ(app.warpedPixmaps[0]->pixels, firstPixels);
  EXPECT_NE(app.warpedImages[0], firstImage);
}

TEST_F(MakeBlendTest, BothSlotsMatchThePlainFormulaOnAnyNumberOfThreads) {
  driver.Frame(0, 0, false);
  app.canvasGrabs = {CoordinateGrab(), CoordinateGrab()};
  // The slots get different corners, so mixing them up would show.
  app.corners = {std::array<float, 8>{270, 250, 724, 250, 724, 568, 270, 568},
                 std::array<float, 8>{33.5f, 190.25f, 1000.75f, 201, 990, 740.5f, 20, 700}};
  std::array<std::shared_ptr<TPixmap>, 2> oracles;
  for (int s = 0; s < 2; ++s) {
    oracles[s] = TPixmap::Create(1004, 578, TPixelFormat::RGBA8);
    RectifyReference(*app.canvasGrabs[s], app.corners[s], *oracles[s]);
  }
  // Three threads split the rows unevenly, so one band spans the end of A and the start of B.
  for (int threads : {1, 2, 3}) {
    // Storage is reused between runs, so the right pixels of an earlier run could hide rows that a
    // later one skipped. Filling it with 0xAB exposes them. On the first pass there are no pixmaps
    // yet, hence the null check.
    for (const auto& warped : app.warpedPixmaps) {
      if (warped) std::fill(warped->pixels.begin(), warped->pixels.end(), 0xAB);
    }
    testing::internal::CaptureStdout();
    // The two slots hold 2 * 578 = 1156 rows together. A third is about 385, so the middle band
    // runs from about row 385 to 770 and crosses row 578, where B begins.
    MakeBlend(threads);
    testing::internal::GetCapturedStdout();
    for (int s = 0; s < 2; ++s) {
      EXPECT_EQ(app.warpedPixmaps[s]->pixels, oracles[s]->pixels) << threads << " threads, slot " << s;
      // And that is what the image draws.
      EXPECT_EQ(app.warpedImages[s]->pixmap->pixels, oracles[s]->pixels) << threads << " threads, slot " << s;
    }
  }
}

TEST_F(MakeBlendTest, SlotWithoutGrabGetsNoWarpedPicture) {
  driver.Frame(0, 0, false);
  app.canvasGrabs[0] = CoordinateGrab();
  testing::internal::CaptureStdout();
  MakeBlend();
  testing::internal::GetCapturedStdout();
  EXPECT_NE(app.warpedImages[0], nullptr);
  // The slot with no grab is passed over without stopping the other from being made.
  EXPECT_EQ(app.warpedPixmaps[1], nullptr);
  EXPECT_EQ(app.warpedImages[1], nullptr);
}

}  // namespace
