// Vias snapping onto drilled holes, on generated pictures whose holes' centres are known
// to a fraction of a pixel: the finder around a point, and a via placed on the Blend view
// landing where the photo shows the hole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include <opencv2/core.hpp>

#include "app/app_state.h"
#include "app/blend_view/detail_view.h"
#include "align/hole_near.h"
#include "app/tracing/hole_snap.h"
#include "platform/input.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/test_pictures.h"
#include "support/tracing_band.h"

namespace {

struct THole {
  double x, y, radius;
};

// A board's grey (150, a gentle slope across) with dark drilled holes (40), their edges
// shaded by how much of each pixel they cover, as a lens blurs them.
int Grey(const std::vector<THole>& holes, int x, int y) {
  constexpr int kSamples = 8;
  double covered = 0;
  for (const THole& hole : holes) {
    if (std::abs(x - hole.x) > hole.radius + 1 || std::abs(y - hole.y) > hole.radius + 1) continue;
    int inside = 0;
    for (int sy = 0; sy < kSamples; ++sy) {
      for (int sx = 0; sx < kSamples; ++sx) {
        const double dx = x - 0.5 + (sx + 0.5) / kSamples - hole.x, dy = y - 0.5 + (sy + 0.5) / kSamples - hole.y;
        inside += dx * dx + dy * dy <= hole.radius * hole.radius;
      }
    }
    covered = std::max(covered, inside / double(kSamples * kSamples));
  }
  const double board = 140 + 20.0 * x / 1000;
  return static_cast<int>(std::lround(board * (1 - covered) + 40 * covered));
}

cv::Mat Picture(int width, int height, const std::vector<THole>& holes) {
  cv::Mat grey(height, width, CV_8UC1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) grey.at<uint8_t>(y, x) = static_cast<uint8_t>(Grey(holes, x, y));
  }
  return grey;
}

TEST(HoleSnapTest, FindsTheNearestHolesCentreWithinReach) {
  const std::vector<THole> holes = {{200.3, 150.7, 3.2}, {230.6, 151.2, 6.1}, {600.45, 400.15, 14.0}, {12.8, 590.4, 5.0}};
  const cv::Mat picture = Picture(900, 600, holes);
  struct TCase {
    const char* what;
    cv::Point2d at;
    double reach;
    int hole;  // -1: none
  };
  const TCase cases[] = {
      {"a small via, clicked 3 px off", {202.5, 148.6}, 8, 0},
      {"its neighbour is nearer", {224.0, 151.0}, 8, 1},
      {"a pad's drill", {594.0, 405.0}, 10, 2},
      {"at the picture's edge", {15.0, 588.0}, 8, 3},
      {"too far from any", {400.0, 300.0}, 8, -1},
      {"just out of reach", {200.3, 160.0}, 8, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto found = HoleCentreNear(picture, c.at, c.reach);
    if (c.hole < 0) {
      EXPECT_FALSE(found);
      continue;
    }
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->x, holes[c.hole].x, 0.05);
    EXPECT_NEAR(found->y, holes[c.hole].y, 0.05);
  }
}

TEST(HoleSnapTest, AViaPlacedNearAHoleLandsOnItsCentreOnThePhoto) {
  // Photos of twice the canvas's size, the handles on the canvas's corners: a hole of
  // 2.4 photo pixels' radius shows 1.2 screen pixels wide at 1x.
  const std::vector<THole> holes = {{800.35, 500.6, 2.4}, {1200.2, 700.85, 5.0}};
  const std::string folder = MakeTempFolder();
  const std::string photo = folder + "/board.bmp";
  WriteTestBmp(photo, 2008, 1156, [&holes](int x, int y) {
    const uint32_t grey = static_cast<uint32_t>(Grey(holes, x, y));
    return grey << 16 | grey << 8 | grey;
  });
  TRecordingBackend recorder;
  TAppDriver driver(&recorder);
  TraceOverPhoto(driver, photo, {10, 180, 1013, 180, 1013, 757, 10, 757});
  driver.Click(ColumnCentreX(kViaColumn), kToolsY);

  // Each hole clicked 3 screen pixels off its place; then a click far from both.
  for (const THole& hole : holes) {
    driver.Click(static_cast<int>(hole.x / 2) + 10 + 3, static_cast<int>(hole.y / 2) + 180 - 2);
  }
  driver.Click(300, 500);
  ASSERT_EQ(app.traces.vias.size(), 3u);
  bool perspectiveUsed = false;
  const TPictureMapping toPhoto = SlotRectangleToPicture(0, perspectiveUsed);
  for (size_t v = 0; v < holes.size(); ++v) {
    SCOPED_TRACE(v);
    const TVec2 onPhoto = toPhoto.Map({app.traces.vias[v].at.x, app.traces.vias[v].at.y});
    EXPECT_NEAR(onPhoto.x, holes[v].x, 0.05);
    EXPECT_NEAR(onPhoto.y, holes[v].y, 0.05);
  }
  EXPECT_EQ(app.traces.vias[2].at, (TTracePoint{290, 320}));
  std::filesystem::remove_all(folder);
}

}  // namespace

TEST(HoleSnapTest, AHandleDroppedWithShiftLandsOnTheHolesCentreAndOnlyThen) {
  // The photo at twice the canvas's size: a hole of 2.4 photo pixels' radius.
  const THole hole = {800.35, 500.6, 2.4};
  const std::string folder = MakeTempFolder();
  const std::string photo = folder + "/board.bmp";
  WriteTestBmp(photo, 2008, 1156, [&hole](int x, int y) {
    const uint32_t grey = static_cast<uint32_t>(Grey({hole}, x, y));
    return grey << 16 | grey << 8 | grey;
  });
  TRecordingBackend recorder;
  TAppDriver driver(&recorder);
  testing::internal::CaptureStdout();
  driver.LoadIntoCurrentSlot(photo);
  testing::internal::GetCapturedStdout();
  const TAffine2 canvasToPicture = SlotCanvasToPicture(0);
  const TVec2 holeOnCanvas = canvasToPicture.Inverse().Apply({hole.x, hole.y});
  const int nearX = static_cast<int>(holeOnCanvas.x) + kCanvasX + 3;
  const int nearY = static_cast<int>(holeOnCanvas.y) + kCanvasY - 2;
  const auto handleOnPicture = [&canvasToPicture] {
    return canvasToPicture.Apply({app.corners[0][0] - kCanvasX, app.corners[0][1] - kCanvasY});
  };

  // Dropped without Shift, the handle stays on the mouse's pixel.
  driver.Drag(270, 250, nearX, nearY);
  EXPECT_EQ(app.corners[0][0], static_cast<float>(nearX));
  EXPECT_EQ(app.corners[0][1], static_cast<float>(nearY));

  // Picked up again and dropped with Shift held: on the hole's centre in the photo.
  FeedModifiersHeld(kModShift);
  driver.Drag(nearX, nearY, nearX + 1, nearY);
  EXPECT_NEAR(handleOnPicture().x, hole.x, 0.05);
  EXPECT_NEAR(handleOnPicture().y, hole.y, 0.05);

  // With Shift but no hole within reach, it stays where it was dropped.
  driver.Drag(static_cast<int>(app.corners[0][0]), static_cast<int>(app.corners[0][1]), 300, 260);
  EXPECT_EQ(app.corners[0][0], 300.0f);
  EXPECT_EQ(app.corners[0][1], 260.0f);
  FeedModifiersHeld(0);
  std::filesystem::remove_all(folder);
}
