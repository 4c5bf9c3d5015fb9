// The "Holes" option over the Blend view: each shared hole a ring in the colour of its
// residual, centred where the alignment put it at the view's zoom, with a line as long
// as the residual magnified; nothing once the handles have changed since.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/alignment/align_action.h"
#include "app/app_state.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"

namespace {

// Each test sets up finished alignment data by hand, runs frames through the driver and checks the
// draw calls the recording backend kept, so no alignment search is needed.
class AlignedHolesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int s = 0; s < kSlotCount; ++s) {
      app.fullPictures[s] = BuildMipPyramid(TPixmap::Create(400, 300, TPixelFormat::RGB8));
      app.images[s] = LoadImage(TPixmap::Create(1004, 588, TPixelFormat::RGB8), FILTEREDIMAGE);
      app.canvasGrabs[s] = TPixmap::Create(1004, 578, TPixelFormat::RGBA8);
    }
    // Switching tabs may print to stdout; the capture keeps that out of the test log.
    testing::internal::CaptureStdout();
    driver.SelectTab(2);
    testing::internal::GetCapturedStdout();
    // The residuals 0.1, 0.5 and 2.0 are spread so that each hole gets a different ring colour.
    // The middle pair is a unit direction: (-0.6, 0.8) has length 1.
    app.alignedHoles = {{{100, 50}, {1, 0}, 0.1}, {{300, 200}, {0, -1}, 0.5}, {{500, 400}, {-0.6, 0.8}, 2.0}};
    // Rings show only while the current handles equal this snapshot, so it copies them as they
    // stand after the tab switch.
    app.alignedState = {app.flipX, app.flipY, app.rotationIndex, app.corners, app.perspective, 0, {}};
    app.alignStatusPictures = app.fullPictures;
    app.alignStatusHandles = app.alignedState;
    app.showHoles = 1;
  }
  // The rings drawn this frame, as (centre, colour).
  std::vector<std::pair<TVec2, std::array<int, 3>>> Rings() const {
    std::vector<std::pair<TVec2, std::array<int, 3>>> rings;
    for (const TDrawCall& call : recorder.Of(TDrawOp::Poly)) {
      // Outlined polygons with at least 8 vertices count as rings; points holds x and y in turn,
      // hence 16 values.
      if (call.state.polygonMode != POLYGON_MODE_LINE || call.points.size() < 16) continue;
      TVec2 centre;
      for (size_t i = 0; i < call.points.size(); i += 2) {
        // With n vertices points.size() is 2n, so 2 / size is 1 / n and the sum ends as the mean
        // vertex.
        centre.x += call.points[i] * 2 / call.points.size();
        centre.y += call.points[i + 1] * 2 / call.points.size();
      }
      rings.push_back({centre, {call.state.r, call.state.g, call.state.b}});
    }
    return rings;
  }

  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
};

TEST_F(AlignedHolesTest, RingsColouredByResidualFollowTheZoom) {
  for (const int zoomStep : {0, 4}) {
    SCOPED_TRACE(zoomStep);
    app.blendView.zoomStep = zoomStep;
    driver.Frame(500, 100, false);
    const auto rings = Rings();
    // Must stop the test on a mismatch, because the loop below indexes colours and alignedHoles by
    // ring.
    ASSERT_EQ(rings.size(), app.alignedHoles.size());
    const std::array<int, 3> colours[] = {{0, 220, 0}, {255, 220, 0}, {255, 40, 40}};
    for (size_t i = 0; i < rings.size(); ++i) {
      const TVec2 at = app.blendView.RectangleToScreen(app.alignedHoles[i].inRectangle);
      EXPECT_NEAR(rings[i].first.x, at.x + kCanvasX, 1e-3);
      EXPECT_NEAR(rings[i].first.y, at.y + kCanvasY, 1e-3);
      EXPECT_EQ(rings[i].second, colours[i]);
    }
    // The worst hole's line: 2 px of residual, 20 screen pixels each, the way B lies off.
    const TVec2 worst = app.blendView.RectangleToScreen(app.alignedHoles[2].inRectangle);
    const auto lines = recorder.Of(TDrawOp::Line);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const TDrawCall& line) {
      // 2.0 * 20 = 40 pixels along (-0.6, 0.8) gives (-24, +32). The same offsets are expected at
      // both zoom steps: the line's length does not grow with the zoom.
      return std::abs(line.x - (worst.x + kCanvasX)) < 1e-3 && std::abs(line.x2 - (worst.x + kCanvasX - 24)) < 1e-3 &&
             std::abs(line.y2 - (worst.y + kCanvasY + 32)) < 1e-3;
    }));
  }
}

TEST_F(AlignedHolesTest, RingsGoRoundTheirHoleAtEveryZoomAndNeverShrinkBelowNinePixels) {
  app.alignedHoles[0].radius = 0.5;
  app.alignedHoles[1].radius = 3;
  for (const int zoomStep : {0, 4, 8}) {
    SCOPED_TRACE(zoomStep);
    app.blendView.zoomStep = zoomStep;
    driver.Frame(500, 100, false);
    // Subtracting two mapped points one unit apart cancels the view's offset and leaves the scale.
    const double pixelsPerUnit = app.blendView.RectangleToScreen({1, 0}).x - app.blendView.RectangleToScreen({0, 0}).x;
    std::vector<double> radii;
    for (const TDrawCall& call : recorder.Of(TDrawOp::Poly)) {
      if (call.state.polygonMode != POLYGON_MODE_LINE || call.points.size() < 16) continue;
      TVec2 centre;
      for (size_t i = 0; i < call.points.size(); i += 2) {
        centre.x += call.points[i] * 2 / call.points.size();
        centre.y += call.points[i + 1] * 2 / call.points.size();
      }
      radii.push_back(std::hypot(call.points[0] - centre.x, call.points[1] - centre.y));
    }
    ASSERT_EQ(radii.size(), 3u);
    // The ring runs 3 pixels outside the hole's edge, with a floor of 4.5, half of nine. Radius
    // 0.5 passes the floor once a unit covers more than 3 pixels, radius 3 already above half a
    // pixel.
    EXPECT_NEAR(radii[0], std::max(4.5, 0.5 * pixelsPerUnit + 3), 1e-3);
    EXPECT_NEAR(radii[1], std::max(4.5, 3 * pixelsPerUnit + 3), 1e-3);
    // This hole's radius was never set, so it stays at the floor at every zoom.
    EXPECT_NEAR(radii[2], 4.5, 1e-3);
  }
}

TEST_F(AlignedHolesTest, NothingOnceTheHandlesMovedOrTheOptionIsOff) {
  // The handles still match here, so only the option can hide the rings.
  app.showHoles = 0;
  driver.Frame(500, 100, false);
  EXPECT_TRUE(Rings().empty());
  app.showHoles = 1;
  // With the option on again, one pixel on one handle coordinate is enough to hide them.
  app.corners[1][0] += 1;
  driver.Frame(500, 100, false);
  EXPECT_TRUE(Rings().empty());
}

}  // namespace
