// The coordinate frames: a picture's placement for each flip and turn, the bilinear and
// perspective corner mappings, their composition, and the Blend view's zoom and pan.
#include <gtest/gtest.h>

#include <random>

#include "app/view_transform.h"

namespace {

// Checks how points travel between the picture, the canvas and the 1004 by 578 rectangle,
// comparing results with a written-out formula, a table of known positions or a round trip. Affine
// placement comes first, then the two corner mappings, then each mapping chained with a scaling
// before it and an affine step after it. Handles are x, y pairs running top-left, top-right,
// bottom-right, bottom-left, and sit (10, 180) away from the coordinates the mappings return. One
// blend view is then carried through zooms and pans, each call starting from the state the
// previous one left.
constexpr int kWidth = 1004, kHeight = 578;
constexpr std::array<float, 8> kDefaultCorners = {270, 250, 724, 250, 724, 568, 270, 568};
// A board seen at a tilt: the far edge shorter than the near one.
constexpr std::array<float, 8> kTilted = {300, 240, 760, 260, 820, 700, 230, 660};

// The tolerance bounds each axis separately, and a tolerance of 0 demands exact equality.
void ExpectNear(TVec2 actual, TVec2 expected, double tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Flips act before the quarter turn. With flipX and one turn, the corner first goes to the top
// right, and the clockwise turn then carries it to the bottom right, (1004, 578).
TEST(PictureToCanvasTest, PictureTopLeftLandsWhereEachFlipAndTurnPutsIt) {
  // The picture's own top-left corner (edge position (-1/2, -1/2) of pixel (0, 0)) for
  // every orientation, against the placement table of the image tabs.
  struct TCase {
    TOrientation orientation;
    // Counted from the canvas's outer edge, so 0 to 1004 and 0 to 578. The check subtracts 1/2
    // because whole coordinates are pixel centres.
    TVec2 canvasEdge;
  };
  const TCase cases[] = {
      {{0, 0, 0}, {0, 0}},     {{1, 0, 0}, {1004, 0}},   {{0, 1, 0}, {0, 578}}, {{1, 1, 0}, {1004, 578}},
      {{0, 0, 1}, {1004, 0}},  {{1, 0, 1}, {1004, 578}}, {{0, 1, 1}, {0, 0}},   {{1, 1, 1}, {0, 578}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.orientation.flipX << c.orientation.flipY << c.orientation.rotationIndex);
    const TAffine2 toCanvas = PictureToCanvas(c.orientation, 4000, 3000, kWidth, kHeight);
    ExpectNear(toCanvas.Apply({-0.5, -0.5}), {c.canvasEdge.x - 0.5, c.canvasEdge.y - 0.5}, 1e-9);
    // The picture's centre is the canvas's centre in every orientation, and the
    // inverse takes it back.
    ExpectNear(toCanvas.Apply({1999.5, 1499.5}), {501.5, 288.5}, 1e-9);
    ExpectNear(toCanvas.Inverse().Apply(toCanvas.Apply({123.25, 2000.5})), {123.25, 2000.5}, 1e-9);
  }
}

// Position (1004, 578) gives u = v = 1, which leaves only the third handle: (820 - 10, 700 - 180)
// = (810, 520). Dividing by the full width and height, not by one less, is what makes the far
// corner land exactly there.
TEST(CornerMappingTest, BilinearMappingIsTheClassicFormula) {
  const TPlaneMapping mapping = BilinearMapping(kTilted, kWidth, kHeight);
  for (const TVec2 p : {TVec2{0, 0}, TVec2{1004, 578}, TVec2{100, 500}, TVec2{777.5, 3.25}}) {
    const double u = p.x / kWidth, v = p.y / kHeight;
    TVec2 expected;
    expected.x = (1 - u) * (1 - v) * kTilted[0] + u * (1 - v) * kTilted[2] + u * v * kTilted[4] + (1 - u) * v * kTilted[6] - 10;
    expected.y = (1 - u) * (1 - v) * kTilted[1] + u * (1 - v) * kTilted[3] + u * v * kTilted[5] + (1 - u) * v * kTilted[7] - 180;
    ExpectNear(mapping.Map(p), expected, 1e-9);
  }
}

// The homography through four point pairs by solving the 8 x 8 linear system directly.
std::array<double, 9> DirectHomography(const std::array<TVec2, 4>& from, const std::array<TVec2, 4>& to) {
  // Eight equations in h[0] to h[7], with the right-hand side in column 8.
  double a[8][9] = {};
  for (int k = 0; k < 4; ++k) {
    const double x = from[k].x, y = from[k].y, u = to[k].x, v = to[k].y;
    // Comes from u = (h0 x + h1 y + h2) / (h6 x + h7 y + 1) multiplied out, so the products with u
    // move to the left with a minus sign.
    const double rowU[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
    const double rowV[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
    std::copy(rowU, rowU + 9, a[2 * k]);
    std::copy(rowV, rowV + 9, a[2 * k + 1]);
  }
  for (int col = 0; col < 8; ++col) {
    // Row exchange is required, not just more accurate: the first source corner is (0, 0), so
    // a[0][0] starts as zero and would be divided by.
    int pivot = col;
    for (int r = col + 1; r < 8; ++r) {
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    }
    std::swap(a[col], a[pivot]);
    for (int r = 0; r < 8; ++r) {
      if (r == col) continue;
      const double f = a[r][col] / a[col][col];
      // Clearing the column above the pivot as well as below leaves a diagonal matrix, so each
      // unknown is a single division with no back substitution.
      for (int c = col; c < 9; ++c) a[r][c] -= f * a[col][c];
    }
  }
  std::array<double, 9> h{};
  for (int r = 0; r < 8; ++r) h[r] = a[r][8] / a[r][r];
  // Fixing the scale this way needs a nonzero h[8]. It holds here because h[8] is the divisor at
  // source corner (0, 0), which maps to a finite point.
  h[8] = 1;
  return h;
}

TEST(CornerMappingTest, PerspectivePutsTheRectangleCornersOnTheHandlesAndMatchesADirectSolve) {
  // The default outline is an upright rectangle, whose homography has no varying divisor; the
  // tilted one exercises the perspective divide.
  for (const auto& corners : {kDefaultCorners, kTilted}) {
    TPlaneMapping mapping;
    ASSERT_TRUE(PerspectiveMapping(corners, kWidth, kHeight, mapping));
    const std::array<TVec2, 4> rectangle = {TVec2{0, 0}, TVec2{1004, 0}, TVec2{1004, 578}, TVec2{0, 578}};
    std::array<TVec2, 4> handles;
    for (int k = 0; k < 4; ++k) {
      handles[k] = {corners[2 * k] - 10.0, corners[2 * k + 1] - 180.0};
      ExpectNear(mapping.Map(rectangle[k]), handles[k], 1e-3);
    }
    const auto h = DirectHomography(rectangle, handles);
    std::mt19937 random(7);
    for (int i = 0; i < 20; ++i) {
      const TVec2 p{std::uniform_real_distribution<double>(0, 1004)(random),
                    std::uniform_real_distribution<double>(0, 578)(random)};
      const double w = h[6] * p.x + h[7] * p.y + h[8];
      ExpectNear(mapping.Map(p), {(h[0] * p.x + h[1] * p.y + h[2]) / w, (h[3] * p.x + h[4] * p.y + h[5]) / w}, 1e-6);
    }
  }
}

// Acceptance needs four distinct corners forming a strictly convex outline, in either winding,
// which is why the mirrored one passes. In the dented case (400, 350) lies inside the triangle of
// the other three handles.
TEST(CornerMappingTest, OutlinesWithoutAPerspectiveAreRefused) {
  struct TCase {
    const char* name;
    std::array<float, 8> corners;
    bool accepted;
  };
  const TCase cases[] = {
      {"default rectangle", kDefaultCorners, true},
      {"tilted", kTilted, true},
      {"counter-clockwise, mirrored", {724, 250, 270, 250, 270, 568, 724, 568}, true},
      {"two handles on one spot", {270, 250, 270, 250, 724, 568, 270, 568}, false},
      {"three in a line", {270, 250, 500, 250, 724, 250, 270, 568}, false},
      {"crossed outline", {270, 250, 724, 250, 270, 568, 724, 568}, false},
      {"dented outline", {270, 250, 724, 250, 400, 350, 270, 568}, false},
      {"all on one spot", {0, 0, 0, 0, 0, 0, 0, 0}, false},
  };
  for (const TCase& c : cases) {
    TPlaneMapping mapping;
    EXPECT_EQ(PerspectiveMapping(c.corners, kWidth, kHeight, mapping), c.accepted) << c.name;
  }
}

TEST(CornerMappingTest, CompositionEqualsApplyingTheStepsInTurn) {
  TPlaneMapping perspective;
  ASSERT_TRUE(PerspectiveMapping(kTilted, kWidth, kHeight, perspective));
  const TAffine2 after = PictureToCanvas({1, 0, 1}, 4000, 3000, kWidth, kHeight).Inverse();
  for (const TPlaneMapping& mapping : {BilinearMapping(kTilted, kWidth, kHeight), perspective}) {
    // AfterScaling acts on the input before the mapping, and Then acts on its output. Its
    // arguments run scale x, offset x, scale y, offset y: (400.5, 123.25) enters the mapping as
    // (130.625, 59.625). Point (0, 0) enters with y = -2, so the mappings must also hold slightly
    // outside the rectangle.
    const TPlaneMapping composed = mapping.Then(after).AfterScaling(0.25, 30.5, 0.5, -2);
    for (const TVec2 p : {TVec2{0, 0}, TVec2{1003, 577}, TVec2{400.5, 123.25}}) {
      ExpectNear(composed.Map(p), after.Apply(mapping.Map({0.25 * p.x + 30.5, 0.5 * p.y - 2})), 1e-6);
    }
  }
}

// The order of calls matters: the pans only have room to move because the two zooms before them
// add up to 12 steps.
TEST(BlendViewTest, ZoomKeepsThePointUnderTheAnchorAndNeverLeavesTheRectangle) {
  TBlendView view;
  const TVec2 anchor{300, 200};
  const TVec2 before = view.ScreenToRectangle(anchor);
  view.ZoomAbout(anchor, 5, kWidth, kHeight);
  ExpectNear(view.ScreenToRectangle(anchor), before, 1e-9);
  view.ZoomAbout(anchor, 7, kWidth, kHeight);
  ExpectNear(view.ScreenToRectangle(anchor), before, 1e-9);
  ExpectNear(view.RectangleToScreen(view.ScreenToRectangle({17, 550})), {17, 550}, 1e-9);

  // Near the edges the view stops at the rectangle instead.
  view.PanBy(1e6, 1e6, kWidth, kHeight);
  ExpectNear(view.topLeft, {0, 0}, 0);
  view.PanBy(-1e6, -1e6, kWidth, kHeight);
  // Screen and rectangle share the same size, so a view pushed fully to the bottom right keeps
  // that outer corner in place at any zoom.
  ExpectNear(view.ScreenToRectangle({kWidth - 0.5, kHeight - 0.5}), {kWidth - 0.5, kHeight - 0.5}, 1e-9);
  // The step is clamped at both ends: -100 stops at the unzoomed view, which also resets topLeft,
  // and +100 stops at kMaxZoomStep.
  view.ZoomAbout(anchor, -100, kWidth, kHeight);
  EXPECT_TRUE(view.IsClassic());
  ExpectNear(view.topLeft, {0, 0}, 0);
  view.ZoomAbout(anchor, 100, kWidth, kHeight);
  EXPECT_EQ(view.zoomStep, kMaxZoomStep);
}

// Four steps double the scale, and the label rounds to nearest: one step is 118.92, shown as 119%,
// and ten are 565.69, shown as 566%.
TEST(BlendViewTest, ZoomLabelIsAWholePercentage) {
  const std::pair<int, const char*> cases[] = {{0, "100%"}, {1, "119%"}, {4, "200%"}, {10, "566%"}, {kMaxZoomStep, "6400%"}};
  for (const auto& [step, label] : cases) {
    TBlendView view;
    view.zoomStep = step;
    EXPECT_EQ(ZoomLabel(view), label);
  }
}

}  // namespace
