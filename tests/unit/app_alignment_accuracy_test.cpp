// How well the two rectified faces of a real-looking pair line up: a board photographed
// face by face at a 10 degree tilt, the handles put on its true corners (the bottom face
// mirrored back with "Flip X"), and every rectangle position followed through each slot's
// mapping into its photo and back onto the board. With the perspective mapping both
// faces must show the same board spot to within half a photo pixel; the bilinear mapping
// is measured too, so the figure means something.
#include <gtest/gtest.h>

#include <cmath>

#include "app/app_state.h"
#include "app/blend_view/detail_view.h"
#include "sample_board.h"

namespace {

constexpr int kCanvasWidth = 1004, kCanvasHeight = 578;

TVec2 ApplyHomography(const std::array<double, 9>& h, TVec2 p) {
  const double w = h[6] * p.x + h[7] * p.y + h[8];
  return {(h[0] * p.x + h[1] * p.y + h[2]) / w, (h[3] * p.x + h[4] * p.y + h[5]) / w};
}

std::array<double, 9> Inverse(const std::array<double, 9>& m) {
  const double a = m[4] * m[8] - m[5] * m[7], b = m[5] * m[6] - m[3] * m[8], c = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * a + m[1] * b + m[2] * c;
  return {a / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
          b / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
          c / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
}

// Where the image tab shows photo position p (pixel centres), in window pixels, written
// out from the placement of an unturned picture: stretched over the canvas, mirrored
// left to right when flipped.
std::array<float, 2> WindowPosition(TVec2 p, int width, int height, bool flipX) {
  double x = (p.x + 0.5) * kCanvasWidth / width;
  if (flipX) x = kCanvasWidth - x;
  const double y = (p.y + 0.5) * kCanvasHeight / height;
  return {static_cast<float>(x - 0.5 + kCanvasX), static_cast<float>(y - 0.5 + kCanvasY)};
}

// The same photo as a camera with `scale` times the pixels on each side would take it:
// pixel-centre coordinates p become (p + 1/2) scale - 1/2.
TSamplePhoto Enlarged(const TSamplePhoto& photo, double scale) {
  TSamplePhoto out;
  out.width = static_cast<int>(photo.width * scale);
  out.height = static_cast<int>(photo.height * scale);
  const double shift = 0.5 * scale - 0.5;
  const auto& h = photo.boardToPhoto;
  out.boardToPhoto = {scale * h[0] + shift * h[6], scale * h[1] + shift * h[7], scale * h[2] + shift * h[8],
                      scale * h[3] + shift * h[6], scale * h[4] + shift * h[7], scale * h[5] + shift * h[8],
                      h[6], h[7], h[8]};
  for (int k = 0; k < 4; ++k) out.corners[k] = {photo.corners[k][0] * scale + shift, photo.corners[k][1] * scale + shift};
  return out;
}

class AlignmentAccuracyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The geometry is the camera's; only the pixels' count changes with the size, so a
    // small pair enlarged to 4000 x 3000 gives a 12-megapixel camera's figures quickly.
    TSampleOptions options;
    options.tiltDegrees = 10;
    options.photoWidth = 400;
    options.photoHeight = 300;
    options.boardPixelsPerMm = 4;
    const TSamplePair pair = MakeSamplePair(options);
    photos_ = {Enlarged(pair.top, 10), Enlarged(pair.bottom, 10)};
    app = TAppState();
    app.flipX = {0, 1};  // the bottom face is mirrored back, as the user does
    for (int s = 0; s < kSlotCount; ++s) {
      const TSamplePhoto& photo = photos_[s];
      app.fullPictures[s] = BuildMipPyramid(TPixmap::Create(photo.width, photo.height, TPixelFormat::RGB8));
      for (int k = 0; k < 4; ++k) {
        const auto window = WindowPosition({photo.corners[k][0], photo.corners[k][1]}, photo.width, photo.height, s == 1);
        app.corners[s][2 * k] = window[0];
        app.corners[s][2 * k + 1] = window[1];
      }
    }
  }
  void TearDown() override { app = TAppState(); }

  // The largest distance, in photo B pixels, between where slot B's mapping puts a
  // rectangle position and where the board spot that slot A shows there lies in photo B.
  double WorstMisalignment(bool perspective) {
    app.perspective = perspective ? 1 : 0;
    bool used[2];
    const TPictureMapping top = SlotScreenToPicture(0, used[0]);
    const TPictureMapping bottom = SlotScreenToPicture(1, used[1]);
    EXPECT_EQ(used[0], perspective);
    EXPECT_EQ(used[1], perspective);
    const auto photoToBoard = Inverse(photos_[0].boardToPhoto);
    double worst = 0;
    for (int y = 0; y <= kCanvasHeight; y += 17) {
      for (int x = 0; x <= kCanvasWidth; x += 17) {
        const TVec2 board = ApplyHomography(photoToBoard, top.Map({double(x), double(y)}));
        const TVec2 expected = ApplyHomography(photos_[1].boardToPhoto, board);
        const TVec2 shown = bottom.Map({double(x), double(y)});
        worst = std::max(worst, std::hypot(shown.x - expected.x, shown.y - expected.y));
      }
    }
    return worst;
  }

  std::array<TSamplePhoto, 2> photos_;
};

TEST_F(AlignmentAccuracyTest, PerspectiveAlignsTheFacesWithinHalfAPhotoPixel) {
  const double perspective = WorstMisalignment(true);
  const double bilinear = WorstMisalignment(false);
  std::printf("worst misalignment in 4000 x 3000 photo pixels: perspective %.4f, bilinear %.1f\n", perspective, bilinear);
  EXPECT_LT(perspective, 0.5);
  EXPECT_GT(bilinear, 10.0);
}

}  // namespace
