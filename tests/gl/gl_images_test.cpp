// Images on the real GL backend: the mark brush made from a grab, the eight canvas
// placements of a mirrored or turned picture, uploads and sampling.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/draw.h"
#include "platform/image.h"
#include "support/gl_window.h"

namespace {

using GlImagesTest = GlWindowTest;

TEST_F(GlImagesTest, MarkBrushIsAWhiteDiscOnTransparencyCentredOnItsHandle) {
  auto brush = CreateImage(20, 20);
  MidHandleImage(*brush);
  DrawOval(5, 5, 10, 10);
  GrabImage(*brush, 0, 0);

  int opaque = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const uint32_t pixel = brush->pixmap->ReadPixel(x, y);
      ASSERT_TRUE(pixel == 0xFFFFFFFFu || pixel == 0x00000000u) << x << "," << y << " " << std::hex << pixel;
      opaque += pixel == 0xFFFFFFFFu;
    }
  }
  EXPECT_EQ(brush->pixmap->ReadPixel(10, 10), 0xFFFFFFFFu);
  EXPECT_EQ(brush->pixmap->ReadPixel(5, 5), 0u);
  EXPECT_EQ(brush->pixmap->ReadPixel(0, 0), 0u);

  // On a grey ground the tinted brush shows only its dot, centred on the point.
  Cls();
  SetColor(90, 90, 90);
  DrawRect(80, 80, 40, 40);
  SetBlend(ALPHABLEND);
  SetColor(255, 0, 0);
  DrawImage(brush, 100, 100);
  auto screen = GrabPixmap(80, 80, 40, 40);
  int red = 0, minX = 40, minY = 40, maxX = -1, maxY = -1;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const uint32_t pixel = screen->ReadPixel(x, y);
      if (pixel == 0xFF5A5A5Au) continue;
      ASSERT_EQ(pixel, 0xFFFF0000u) << x << "," << y;
      ++red;
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
    }
  }
  EXPECT_EQ(red, opaque);
  // Pixels 95..104 in window terms: a 10-pixel dot around (100, 100).
  EXPECT_EQ(minX, 15);
  EXPECT_EQ(maxX, 24);
  EXPECT_EQ(minY, 15);
  EXPECT_EQ(maxY, 24);
}

// A picture of the fitted size with a red 4 x 4 block at its own top-left corner and
// a non-black gradient elsewhere.
std::shared_ptr<TImage> CornerMarkedPicture() {
  auto pixmap = TPixmap::Create(1004, 588, TPixelFormat::RGB8);
  for (int y = 0; y < pixmap->height; ++y) {
    for (int x = 0; x < pixmap->width; ++x) {
      const bool corner = x < 4 && y < 4;
      const uint32_t gradient = 0xFF000000u | (60u << 16) | ((100u + x % 100) << 8) | (100u + y % 100);
      pixmap->WritePixel(x, y, corner ? 0xFFFF0000u : gradient);
    }
  }
  return LoadImage(pixmap);
}

struct TPlacementCase {
  int rotation, flipX, flipY;
  int cornerX, cornerY;  // the window pixel where the picture's own top-left lands
};

TEST_F(GlImagesTest, MirroredAndTurnedPictureCoversExactlyTheCanvas) {
  const TPlacementCase cases[] = {{0, 0, 0, 10, 180},    {0, 1, 0, 1013, 180}, {0, 0, 1, 10, 757},
                                  {0, 1, 1, 1013, 757},  {1, 0, 0, 1013, 180}, {1, 1, 0, 1013, 757},
                                  {1, 0, 1, 10, 180},    {1, 1, 1, 10, 757}};
  auto picture = CornerMarkedPicture();
  const float W = static_cast<float>(picture->width), H = static_cast<float>(picture->height);
  for (const TPlacementCase& c : cases) {
    const std::string label = "rotation " + std::to_string(c.rotation * 90) + " flipX " + std::to_string(c.flipX) +
                              " flipY " + std::to_string(c.flipY);
    EnsureTestWindow();
    SetBlend(ALPHABLEND);
    SetRotation(c.rotation * 90.0f);
    SetScale(c.flipX ? -1.0f : 1.0f, c.flipY ? -1.0f : 1.0f);
    const float w = c.rotation == 0 ? 1004.0f : 578.0f, h = c.rotation == 0 ? 578.0f : 1004.0f;
    const float hx = c.flipX ? W : 0.0f;
    const float hy = (c.rotation == 0 && c.flipY) || (c.rotation == 1 && !c.flipY) ? H : 0.0f;
    DrawSubImageRect(picture, 10, 180, w, h, 0, 0, W, H, hx, hy);
    auto screen = GrabWindow();

    EXPECT_EQ(LitBounds(*screen), (TLitBounds{10, 180, 1004, 578})) << label;
    EXPECT_EQ(CountLit(*screen), 1004 * 578) << label;
    const uint32_t corner = screen->ReadPixel(c.cornerX, c.cornerY);
    EXPECT_GT(Red(corner), 200) << label;
    EXPECT_LT(Green(corner), 60) << label;
  }
}

TEST_F(GlImagesTest, ChangedPixelsAreUploadedAgain) {
  auto pixmap = TPixmap::Create(2, 2, TPixelFormat::RGB8);
  for (int i = 0; i < 4; ++i) pixmap->WritePixel(i % 2, i / 2, 0xFF00FF00u);
  auto image = LoadImage(pixmap, 0);
  DrawImage(image, 0, 0);
  EXPECT_EQ(GrabPixmap(1, 1, 1, 1)->ReadPixel(0, 0), 0xFF00FF00u);

  for (int i = 0; i < 4; ++i) pixmap->WritePixel(i % 2, i / 2, 0xFF0000FFu);
  SetImagePixels(*image, *pixmap);
  DrawImage(image, 0, 0);
  EXPECT_EQ(GrabPixmap(1, 1, 1, 1)->ReadPixel(0, 0), 0xFF0000FFu);
}

// Pixels changed in place and marked are uploaded alone: a pixel changed but left unmarked
// shows whether the backend took the rectangles or the whole picture again.
TEST_F(GlImagesTest, PixelsMarkedAsChangedInPlaceAreUploadedAlone) {
  constexpr uint32_t kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kRed = 0xFFFF0000u;
  const auto fill = [](TPixmap& pixmap, TImage::TRect rect, uint32_t colour) {
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
      for (int x = rect.x; x < rect.x + rect.width; ++x) pixmap.WritePixel(x, y, colour);
    }
  };
  // What the screen shows of the 8 x 6 picture drawn at the window's corner.
  const auto shown = [](int x, int y) { return GrabPixmap(0, 0, 8, 6)->ReadPixel(x, y); };
  const TImage::TRect first{2, 1, 3, 2}, second{6, 4, 2, 2};

  const auto pixmap = TPixmap::Create(8, 6, TPixelFormat::RGBA8);
  fill(*pixmap, {0, 0, 8, 6}, kGreen);
  const auto image = LoadImageSharingPixmap(pixmap, 0);
  DrawImage(image, 0, 0);
  ASSERT_EQ(shown(3, 2), kGreen);

  // Two changes before the next draw add up.
  fill(*pixmap, first, kBlue);
  MarkImagePixelsChanged(*image, {first});
  fill(*pixmap, second, kBlue);
  MarkImagePixelsChanged(*image, {second});
  pixmap->WritePixel(0, 5, kRed);  // not marked
  DrawImage(image, 0, 0);
  for (const auto& [x, y] : {std::pair{2, 1}, {4, 2}, {6, 4}, {7, 5}}) EXPECT_EQ(shown(x, y), kBlue) << x << "," << y;
  for (const auto& [x, y] : {std::pair{1, 1}, {5, 2}, {2, 3}, {5, 4}}) EXPECT_EQ(shown(x, y), kGreen) << x << "," << y;
  EXPECT_EQ(shown(0, 5), kGreen) << "only the marked rectangles are uploaded";

  // An image whose earlier pixels the backend never had is uploaded whole.
  const auto other = LoadImageSharingPixmap(pixmap, 0);
  MarkImagePixelsChanged(*other, {first});
  DrawImage(other, 0, 0);
  EXPECT_EQ(shown(0, 5), kRed);
  EXPECT_EQ(shown(2, 1), kBlue);
}

TEST_F(GlImagesTest, UnfilteredImageScalesToSharpBlocksAndMaskHidesBlack) {
  auto pixmap = TPixmap::Create(2, 2, TPixelFormat::RGB8);
  pixmap->WritePixel(0, 0, 0xFFFF0000u);
  pixmap->WritePixel(1, 0, 0xFF00FF00u);
  pixmap->WritePixel(0, 1, 0xFF0000FFu);
  pixmap->WritePixel(1, 1, 0xFF000000u);  // the mask colour
  auto image = LoadImage(pixmap, MASKEDIMAGE);
  SetColor(40, 40, 40);
  DrawRect(0, 0, 40, 40);
  SetColor(255, 255, 255);
  SetBlend(ALPHABLEND);
  DrawImageRect(image, 10, 10, 20, 20);
  auto grab = GrabPixmap(0, 0, 40, 40);
  struct TBlock {
    int x, y;
    uint32_t colour;
  };
  const TBlock blocks[] = {{10, 10, 0xFFFF0000u}, {20, 10, 0xFF00FF00u}, {10, 20, 0xFF0000FFu}, {20, 20, 0xFF282828u}};
  for (const TBlock& b : blocks) {
    for (int y = b.y; y < b.y + 10; ++y) {
      for (int x = b.x; x < b.x + 10; ++x) ASSERT_EQ(grab->ReadPixel(x, y), b.colour) << x << "," << y;
    }
  }
  EXPECT_EQ(grab->ReadPixel(9, 9), 0xFF282828u);
  EXPECT_EQ(grab->ReadPixel(30, 30), 0xFF282828u);
}

TEST_F(GlImagesTest, ColourAndAlphaMultiplyTheImage) {
  auto pixmap = TPixmap::Create(1, 1, TPixelFormat::RGB8);
  pixmap->WritePixel(0, 0, 0xFFC8C8C8u);
  auto image = LoadImage(pixmap);
  SetBlend(ALPHABLEND);
  SetColor(220, 110, 0);
  SetAlpha(0.5f);
  DrawImageRect(image, 0, 0, 4, 4);
  const uint32_t pixel = GrabPixmap(2, 2, 1, 1)->ReadPixel(0, 0);
  EXPECT_NEAR(Red(pixel), 200 * 220 / 255.0 * 0.5, 1.0);
  EXPECT_NEAR(Green(pixel), 200 * 110 / 255.0 * 0.5, 1.0);
  EXPECT_EQ(Blue(pixel), 0);
}

TEST_F(GlImagesTest, AlphaReachesThePixelsRoundedToEightBits) {
  // Full and zero channels blend without any rounding of their own (255 k / 255 = k),
  // so the pixels show exactly the alpha level the drawing used: a picture of
  // (255, 0, 255) over (0, 255, 255) at alpha a must give (k, 255 - k, 255) with
  // k = round(255 a). Mixes 0, 0.001, ..., 1, each drawn as the Blend view draws its
  // two pictures: at a (row 0) and at 1 - a (row 1).
  constexpr int kMixes = 1001;
  auto pixmap = TPixmap::Create(1, 1, TPixelFormat::RGB8);
  pixmap->WritePixel(0, 0, 0xFFFF00FFu);
  auto image = LoadImage(pixmap, 0);
  SetColor(0, 255, 255);
  DrawRect(0, 0, kMixes, 2);
  SetBlend(ALPHABLEND);
  SetColor(255, 255, 255);
  for (int i = 0; i < kMixes; ++i) {
    const float mix = static_cast<float>(i) / 1000.0f;
    SetAlpha(mix);
    DrawImage(image, static_cast<float>(i), 0);
    SetAlpha(1 - mix);
    DrawImage(image, static_cast<float>(i), 1);
  }
  auto grab = GrabPixmap(0, 0, kMixes, 2);
  for (int i = 0; i < kMixes; ++i) {
    const float mix = static_cast<float>(i) / 1000.0f;
    for (int row = 0; row < 2; ++row) {
      const int k = static_cast<int>(std::lround((row == 0 ? mix : 1 - mix) * 255.0f));
      const uint32_t expected = 0xFF0000FFu | static_cast<uint32_t>(k) << 16 | static_cast<uint32_t>(255 - k) << 8;
      EXPECT_EQ(grab->ReadPixel(i, row), expected) << "mix " << mix << ", row " << row;
    }
  }
}

}  // namespace
