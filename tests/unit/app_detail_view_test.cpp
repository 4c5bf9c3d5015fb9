// Rendering a face from its full-resolution picture: exact at one picture pixel per
// screen pixel, smooth when magnified, averaged (not aliased) when minified, and
// transparent beyond the picture.
#include <gtest/gtest.h>

#include <random>

#include "app/blend_view/detail_view.h"
#include "support/test_pictures.h"

namespace {

// screen (x, y) -> picture (sx x + ox, sy y + oy).
TPlaneMapping Scaling(double sx, double ox, double sy, double oy) {
  TPlaneMapping mapping;
  mapping.n0 = {ox, oy};
  mapping.nx = {sx, 0};
  mapping.ny = {0, sy};
  return mapping;
}

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

TEST(DetailViewTest, OnePicturePixelPerScreenPixelCopiesThePicture) {
  const auto picture = RandomPixmap(40, 30, TPixelFormat::RGB8, 9);
  const auto pyramid = BuildMipPyramid(picture);
  auto out = TPixmap::Create(30, 20, TPixelFormat::RGBA8);
  RenderDetail(*pyramid, Scaling(1, 5, 1, 7), *out);
  for (int y = 0; y < out->height; ++y) {
    for (int x = 0; x < out->width; ++x) ASSERT_EQ(out->ReadPixel(x, y), picture->ReadPixel(x + 5, y + 7));
  }
}

TEST(DetailViewTest, MagnifiedPixelsBlendSmoothlyBetweenTheirNeighbours) {
  // Two pixels, black and white, magnified 8 times: a ramp between the two centres.
  auto picture = TPixmap::Create(2, 1, TPixelFormat::RGB8);
  picture->WritePixel(1, 0, 0xFFFFFFFF);
  auto out = TPixmap::Create(16, 1, TPixelFormat::RGBA8);
  // Screen pixel x shows picture position (x + 1/2) / 8 - 1/2.
  RenderDetail(*BuildMipPyramid(picture), Scaling(0.125, 0.0625 - 0.5, 1, 0), *out);
  uint32_t previous = 0;
  for (int x = 0; x < 16; ++x) {
    const uint32_t grey = Channel(out->ReadPixel(x, 0), 8);
    EXPECT_GE(grey, previous);
    EXPECT_EQ(Channel(out->ReadPixel(x, 0), 24), 255u);
    previous = grey;
  }
  EXPECT_EQ(Channel(out->ReadPixel(3, 0), 8), 0u);      // left of the first centre: clamped
  EXPECT_NEAR(Channel(out->ReadPixel(7, 0), 8), 111, 1);  // 7/16 of the way
  EXPECT_EQ(Channel(out->ReadPixel(12, 0), 8), 255u);   // beyond the second centre
}

TEST(DetailViewTest, MinifiedFineStripesBecomeEvenGreyInsteadOfMoire) {
  // One-pixel black and white columns seen at several reductions, none a power of two:
  // sampling without averaging would pick whole stripes and show bands.
  auto picture = TPixmap::Create(1024, 16, TPixelFormat::RGB8);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 1024; x += 2) picture->WritePixel(x, y, 0xFFFFFFFF);
  }
  const auto pyramid = BuildMipPyramid(picture);
  for (const double reduction : {1.7, 2.5, 3.3, 5.9}) {
    SCOPED_TRACE(reduction);
    auto out = TPixmap::Create(static_cast<int>(1000 / reduction), 4, TPixelFormat::RGBA8);
    RenderDetail(*pyramid, Scaling(reduction, 0.5 * reduction - 0.5, reduction, 0.5 * reduction - 0.5), *out);
    for (int x = 0; x < out->width; ++x) ASSERT_NEAR(Channel(out->ReadPixel(x, 1), 0), 128, 24) << "column " << x;
  }
}

TEST(DetailViewTest, BothKernelsGiveTheSameBits) {
  // A turned, tilted view over pictures of both formats at magnifications and reductions,
  // reaching past the picture's edges so that every kind of span occurs.
  TPlaneMapping perspective;
  ASSERT_TRUE(PerspectiveMapping({40, 200, 900, 260, 980, 700, 10, 650}, 1004, 578, perspective));
  for (const TPixelFormat format : {TPixelFormat::RGB8, TPixelFormat::RGBA8}) {
    const auto pyramid = BuildMipPyramid(RandomPixmap(300, 200, format, 4));
    for (const double scale : {0.1, 0.37, 1.0, 2.6}) {
      SCOPED_TRACE(scale);
      const TPlaneMapping mapping = perspective.Then(TAffine2{{scale, 0.1 * scale, 3, -0.05 * scale, scale, -7}});
      auto fastest = TPixmap::Create(250, 90, TPixelFormat::RGBA8);
      auto plain = TPixmap::Create(250, 90, TPixelFormat::RGBA8);
      RenderDetail(*pyramid, mapping, *fastest, TRenderKernel::Fastest);
      RenderDetail(*pyramid, mapping, *plain, TRenderKernel::Plain);
      EXPECT_EQ(fastest->pixels, plain->pixels);
    }
  }
}

TEST(DetailViewTest, BeyondThePictureIsTransparent) {
  auto picture = TPixmap::Create(10, 10, TPixelFormat::RGB8);
  for (auto& byte : picture->pixels) byte = 200;
  auto out = TPixmap::Create(20, 20, TPixelFormat::RGBA8);
  RenderDetail(*BuildMipPyramid(picture), Scaling(1, -5, 1, -5), *out);
  EXPECT_EQ(out->ReadPixel(4, 10), 0u);
  EXPECT_EQ(out->ReadPixel(5, 10), 0xFFC8C8C8u);
  EXPECT_EQ(out->ReadPixel(14, 14), 0xFFC8C8C8u);
  EXPECT_EQ(out->ReadPixel(15, 10), 0u);
  EXPECT_EQ(out->ReadPixel(10, 15), 0u);
}

}  // namespace
