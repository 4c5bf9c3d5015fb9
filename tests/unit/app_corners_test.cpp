// Corner handles: first positions, the hit test, the frame-by-frame drag, the bilinear
// mapping and the orientation handle.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/images/corners.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/gui_fixture.h"

namespace {

// Drives the window frame by frame with a chosen pointer position and button state, then reads
// back the corner coordinates held in the global app. Each of the two slots has eight floats, x
// then y for handles 0 to 3, clockwise from the top left. Tests may write the corners or the mouse
// position straight into app, but a frame has to run first where they build on the defaults.
// Drawing is checked through the recorded calls, and the last three tests call the geometry
// functions directly.
const std::array<float, 8> kDefaultCorners{270, 250, 724, 250, 724, 568, 270, 568};

class CornersTest : public ::testing::Test {
 protected:
  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
};

TEST_F(CornersTest, FirstFrameGivesBothSlotsTheDefaults) {
  driver.Frame(0, 0, false);
  EXPECT_EQ(app.corners[0], kDefaultCorners);
  EXPECT_EQ(app.corners[1], kDefaultCorners);
}

// Zero is a valid coordinate, not a sign of unset corners. The two released frames at the end
// would expose defaults being filled in again, as x would return to 270.
TEST_F(CornersTest, CornerDraggedToXZeroStaysThere) {
  driver.Frame(0, 0, false);
  app.corners[0][0] = 5;  // within reach of x = 0
  app.corners[0][1] = 300;
  driver.Frame(5, 300, true);
  driver.Frame(0, 300, true);
  driver.Frame(0, 300, false);
  driver.Frame(0, 300, false);
  EXPECT_EQ(app.corners[0][0], 0.0f);
  EXPECT_EQ(app.corners[0][1], 300.0f);
  EXPECT_EQ(app.corners[1], kDefaultCorners);
}

TEST_F(CornersTest, HitTestReachAndOrder) {
  driver.Frame(0, 0, false);
  struct Case {
    int mouseX, mouseY, expected;
  };
  // Reach is inclusive: 81 + 144 = 225, whose root is 15, hits, while 225 + 1 = 226 misses.
  const Case cases[] = {
      {270 + 9, 250 + 12, 0},   // exactly 15.0 away counts
      {270 + 15, 250 + 1, -1},  // just beyond
      {724, 568, 2},
      {500, 400, -1},
  };
  for (const Case& c : cases) {
    app.mouseX = c.mouseX;
    app.mouseY = c.mouseY;
    EXPECT_EQ(CornerUnderMouse(), c.expected) << c.mouseX << "," << c.mouseY;
  }
  // Two corners within reach: the lower index wins.
  app.corners[0][2] = 275;
  app.corners[0][3] = 250;
  // Handle 1 is the nearer here, 2 pixels away against 3 for handle 0, so a choice by distance
  // would answer 1.
  app.mouseX = 273;
  app.mouseY = 250;
  EXPECT_EQ(CornerUnderMouse(), 0);
}

TEST_F(CornersTest, GrabbedHandleFollowsFastMovesUntilTheRelease) {
  driver.Frame(270, 250, true);
  // Each step is longer than the 15-pixel reach, so a fresh hit test every frame would lose the
  // handle after the first move.
  for (int x = 310; x <= 670; x += 40) driver.Frame(x, 250, true);  // 40 pixels a frame
  EXPECT_EQ(app.corners[0][0], 670.0f);
  // Over handle 1, the grabbed handle 0 keeps following; handle 1 stays put.
  driver.Frame(724, 250, true);
  driver.Frame(724, 300, true);
  EXPECT_EQ(app.corners[0][0], 724.0f);
  EXPECT_EQ(app.corners[0][1], 300.0f);
  EXPECT_EQ(app.corners[0][2], 724.0f);
  EXPECT_EQ(app.corners[0][3], 250.0f);
  // Released: moving on with the button up, or held far from any handle, moves nothing.
  driver.Frame(600, 400, false);
  driver.Frame(500, 400, true);
  driver.Frame(460, 400, true);
  EXPECT_EQ(app.corners[0][0], 724.0f);
  EXPECT_EQ(app.corners[0][1], 300.0f);
}

// The button goes down 70 pixels short of handle 0, which is picked up at x = 260, the first step
// within reach, and then follows to 330. A grab needs no fresh press on the handle.
TEST_F(CornersTest, SweepWithButtonHeldPicksTheCornerUp) {
  driver.Frame(200, 250, true);
  for (int x = 210; x <= 330; x += 10) driver.Frame(x, 250, true);
  EXPECT_EQ(app.corners[0][0], 330.0f);
  EXPECT_EQ(app.corners[0][2], 724.0f);
}

TEST_F(CornersTest, HandlesReactUnderTheLoadErrorModal) {
  driver.Frame(0, 0, false);
  app.loadFailed = 1;
  driver.Frame(724, 568, true);
  driver.Frame(730, 570, true);
  EXPECT_EQ(app.corners[0][4], 730.0f);
  EXPECT_EQ(app.corners[0][5], 570.0f);
  EXPECT_EQ(gui.modalTitle, "Error");
}

TEST_F(CornersTest, DrawsFillOutlineDiscsAndLabels) {
  driver.Frame(0, 0, false);
  const auto polys = recorder.Of(TDrawOp::Poly);
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_EQ(polys[0].state.polygonMode, POLYGON_MODE_FILL);
  EXPECT_FLOAT_EQ(polys[0].state.alpha, 0.3f);
  EXPECT_EQ(polys[0].state.g, 128);
  EXPECT_EQ(polys[1].state.polygonMode, POLYGON_MODE_LINE);
  EXPECT_FLOAT_EQ(polys[1].state.alpha, 0.7f);
  const auto ovals = recorder.Of(TDrawOp::Oval);
  ASSERT_EQ(ovals.size(), 4u);
  // An oval is recorded by the top left of its box: handle 0 at (270, 250) less a radius of 10.
  EXPECT_EQ(ovals[0].x, 260.0f);
  EXPECT_EQ(ovals[0].y, 240.0f);
  EXPECT_EQ(ovals[0].state.r, 128);
  // Labels count from 0 and start 5 pixels left of and above the handle, so "3" belongs to (270,
  // 568).
  EXPECT_NE(FindTextAt(recorder, "3", 265, 563), nullptr);
}

TEST(BilinearPointTest, CornersAndCentre) {
  // The corners run around the shape, so (1, 1) maps to the third pair, not the last.
  const float c[8] = {1, 2, 11, 3, 13, 17, 0, 15};
  EXPECT_EQ(BilinearPoint(0, 0, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]), (std::array<float, 2>{1, 2}));
  EXPECT_EQ(BilinearPoint(1, 1, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]), (std::array<float, 2>{13, 17}));
  const auto mid = BilinearPoint(0.5f, 0.5f, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
  EXPECT_FLOAT_EQ(mid[0], (1 + 11 + 13 + 0) / 4.0f);
  EXPECT_FLOAT_EQ(mid[1], (2 + 3 + 17 + 15) / 4.0f);
}

TEST(DistanceTest, RootOfSquares) {
  EXPECT_EQ(Distance(0, 0, 9, 12), 15.0f);
  EXPECT_EQ(Distance(3, 4, 3, 4), 0.0f);
}

TEST(OrientationHandleTest, AllEightPlacements) {
  TRecordingBackend recorder;
  TAppDriver driver(&recorder);
  app.images[0] = LoadImage(TPixmap::Create(1004, 588, TPixelFormat::RGB8), FILTEREDIMAGE);
  struct Case {
    int rotation, flipX, flipY, hx, hy;
  };
  // Unflipped, the handle is at (0, 0) for rotation 0 and (0, 588) for rotation 1; flipX then
  // swaps x between 0 and 1004, and flipY swaps y between 0 and 588.
  const Case cases[] = {{0, 0, 0, 0, 0},    {0, 1, 0, 1004, 0},   {0, 0, 1, 0, 588}, {0, 1, 1, 1004, 588},
                        {1, 0, 0, 0, 588},  {1, 1, 0, 1004, 588}, {1, 0, 1, 0, 0},   {1, 1, 1, 1004, 0}};
  for (const Case& c : cases) {
    app.rotationIndex[0] = c.rotation;
    app.flipX[0] = c.flipX;
    app.flipY[0] = c.flipY;
    EXPECT_EQ(OrientationHandle(), (std::array<int, 2>{c.hx, c.hy}))
        << c.rotation << c.flipX << c.flipY;
  }
}

}  // namespace
