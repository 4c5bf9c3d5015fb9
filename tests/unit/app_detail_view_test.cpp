// Rendering a face from its full-resolution picture: exact at one picture pixel per
// screen pixel, smooth when magnified, averaged (not aliased) when minified, and
// transparent beyond the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// A picture whose colour changes smoothly, so that a small error in where a screen pixel
// samples shows as a small change of colour.
std::shared_ptr<TPixmap> SmoothPicture(int width, int height) {
  auto picture = TPixmap::Create(width, height, TPixelFormat::RGB8);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto level = [](double v) { return static_cast<uint32_t>(127.5 + 127 * std::sin(v)); };
      picture->WritePixel(x, y, 0xFF000000u | level(x * 0.07) | level(y * 0.09) << 8 | level((x + y) * 0.05) << 16);
    }
  }
  return picture;
}

// The reference: each screen pixel's position worked out on its own, the lens by its
// formula (not the program's), and the picture sampled bilinearly there.
uint32_t ReferencePixel(const TPixmap& picture, const TPlaneMapping& plane, double k1, double k2, int x, int y) {
  const TVec2 pinhole = plane.Map({double(x), double(y)});
  const double cx = (picture.width - 1) / 2.0, cy = (picture.height - 1) / 2.0;
  const double r2 = (std::pow(pinhole.x - cx, 2) + std::pow(pinhole.y - cy, 2)) /
                    (std::pow(picture.width, 2) + std::pow(picture.height, 2)) * 4;
  const double f = 1 + k1 * r2 + k2 * r2 * r2;
  const double px = cx + (pinhole.x - cx) * f, py = cy + (pinhole.y - cy) * f;
  if (px < -0.5 || py < -0.5 || px >= picture.width - 0.5 || py >= picture.height - 0.5) return 0;
  // Taps beyond the edge take the edge's pixel.
  const int fx = int(std::floor(px)), fy = int(std::floor(py));
  const int x0 = std::clamp(fx, 0, picture.width - 1), x1 = std::clamp(fx + 1, 0, picture.width - 1);
  const int y0 = std::clamp(fy, 0, picture.height - 1), y1 = std::clamp(fy + 1, 0, picture.height - 1);
  const double wx = px - fx, wy = py - fy;
  uint32_t out = 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const auto at = [&](int u, int v) { return double(Channel(picture.ReadPixel(u, v), shift)); };
    const double top = at(x0, y0) * (1 - wx) + at(x1, y0) * wx, bottom = at(x0, y1) * (1 - wx) + at(x1, y1) * wx;
    out |= static_cast<uint32_t>(std::lround(top * (1 - wy) + bottom * wy)) << shift;
  }
  return out;
}

TEST(DetailViewTest, ALensTermRendersAsTheFormulaSaysPixelByPixel) {
  // A turned, tilted view at 1x-like and magnified scales, through barrel and pincushion
  // lenses (with a second term), reaching past the picture's edges.
  const auto picture = SmoothPicture(400, 300);
  const auto pyramid = BuildMipPyramid(picture);
  TPlaneMapping perspective;
  ASSERT_TRUE(PerspectiveMapping({40, 200, 900, 260, 980, 700, 10, 650}, 1004, 578, perspective));
  for (const TLensTerms terms : {TLensTerms{-0.05, 0}, TLensTerms{0.04, -0.01}}) {
    for (const double scale : {0.45, 0.2}) {
      SCOPED_TRACE(testing::Message() << terms.k1 << " at " << scale);
      const TPlaneMapping plane = perspective.Then(TAffine2{{scale, 0.05 * scale, -40, -0.05 * scale, scale, -60}});
      auto out = TPixmap::Create(300, 200, TPixelFormat::RGBA8);
      RenderDetail(*pyramid, TPictureMapping(plane, TLens(terms, 400, 300)), *out);
      int worst = 0, transparentDisagree = 0;
      for (int y = 0; y < out->height; ++y) {
        for (int x = 0; x < out->width; ++x) {
          const uint32_t shown = out->ReadPixel(x, y), wanted = ReferencePixel(*picture, plane, terms.k1, terms.k2, x, y);
          if ((shown == 0) != (wanted == 0)) {
            ++transparentDisagree;  // only along the picture's edge, where a pixel may go either way
            continue;
          }
          for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int(Channel(shown, shift)) - int(Channel(wanted, shift))));
        }
      }
      EXPECT_LE(worst, 3);
      EXPECT_LT(transparentDisagree, out->width);
    }
  }
}

TEST(DetailViewTest, WithoutALensTermTheMappingRendersBitForBitAsBefore) {
  TPlaneMapping perspective;
  ASSERT_TRUE(PerspectiveMapping({40, 200, 900, 260, 980, 700, 10, 650}, 1004, 578, perspective));
  const auto pyramid = BuildMipPyramid(RandomPixmap(300, 200, TPixelFormat::RGB8, 4));
  const TPlaneMapping plane = perspective.Then(TAffine2{{0.37, 0.03, 3, -0.02, 0.37, -7}});
  auto plain = TPixmap::Create(250, 90, TPixelFormat::RGBA8);
  auto lensless = TPixmap::Create(250, 90, TPixelFormat::RGBA8);
  RenderDetail(*pyramid, plane, *plain);
  RenderDetail(*pyramid, TPictureMapping(plane, TLens(TLensTerms{}, 300, 200)), *lensless);
  EXPECT_EQ(plain->pixels, lensless->pixels);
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
