// An alignment turned into ordinary flips, turn and handles: B is shown the same way
// round as A, every handle lies inside its canvas, and the perspective mappings through
// the handles carry each point of B's picture exactly where the alignment puts it in A.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/alignment/align_placement.h"
#include "app/app_state.h"

namespace {

constexpr int kWidth = 1004, kHeight = 578;

TVec2 Apply(const THomography2& h, TVec2 p) {
  const double w = h[6] * p.x + h[7] * p.y + h[8];
  return {(h[0] * p.x + h[1] * p.y + h[2]) / w, (h[3] * p.x + h[4] * p.y + h[5]) / w};
}

// B's picture point through B's handles into the rectangle, and out through A's handles
// into A's picture: what the Blend view shows at one spot.
TVec2 ThroughHandles(const TSlotGeometry& a, const TSlotGeometry& b, TVec2 inB) {
  const std::optional<TVec2> rectangle = PictureToRectangle(b, inB, kWidth, kHeight);
  EXPECT_TRUE(rectangle.has_value());
  TPlaneMapping mapping;
  EXPECT_TRUE(PerspectiveMapping(a.corners, kWidth, kHeight, mapping));
  return PictureToCanvas(a.orientation, a.pictureWidth, a.pictureHeight, kWidth, kHeight)
      .Inverse()
      .Apply(mapping.Map(*rectangle));
}

// B's picture onto A's: mirrored left to right when `mirrored`, turned by `degrees` about
// the middle, enlarged by `scale`, with a little perspective.
THomography2 Mapping(bool mirrored, double degrees, double scale) {
  const double t = degrees * std::numbers::pi / 180, c = std::cos(t) * scale, s = std::sin(t) * scale;
  const double m = mirrored ? -1 : 1;
  // Centred on B's middle (2000, 1500), out to A's middle (2000, 1500).
  const double tx = 2000 - (c * m * 2000 - s * 1500), ty = 1500 - (s * m * 2000 + c * 1500);
  return {c * m, -s, tx, s * m, c, ty, 1e-6, 2e-6, 1};
}

struct TPlacementCase {
  const char* name;
  bool mirrored;
  double degrees;
  TOrientation expected;  // B's orientation that shows it the same way round as A
};

class PlacementCases : public ::testing::TestWithParam<TPlacementCase> {};

TEST_P(PlacementCases, ShowsBTheWayAIsAndMapsExactly) {
  const TPlacementCase& c = GetParam();
  const TSlotGeometry a{{0, 0, 0}, 4000, 3000, {}};
  const TSlotGeometry b{{1, 1, 1}, 4000, 3000, {}};  // whatever B showed before
  const THomography2 bToA = Mapping(c.mirrored, c.degrees, 0.9);
  const std::array<TVec2, 4> board = {TVec2{700, 600}, {3300, 650}, {3250, 2400}, {750, 2350}};
  const auto placement = PlaceAlignment(bToA, board, a, b, kWidth, kHeight);
  ASSERT_TRUE(placement.has_value());
  EXPECT_EQ(placement->orientationB.flipX, c.expected.flipX);
  EXPECT_EQ(placement->orientationB.flipY, c.expected.flipY);
  EXPECT_EQ(placement->orientationB.rotationIndex, c.expected.rotationIndex);

  const TSlotGeometry placedA{a.orientation, 4000, 3000, placement->cornersA};
  const TSlotGeometry placedB{placement->orientationB, 4000, 3000, placement->cornersB};
  for (int k = 0; k < 8; ++k) {
    const float x = k % 2 ? kCanvasY : kCanvasX, extent = k % 2 ? kHeight - 1 : kWidth - 1;
    EXPECT_GE(placement->cornersA[k], x);
    EXPECT_LE(placement->cornersA[k], x + extent);
    EXPECT_GE(placement->cornersB[k], x);
    EXPECT_LE(placement->cornersB[k], x + extent);
  }
  // A's handles sit on the board's corners, top-left first and clockwise.
  const TAffine2 aCanvas = PictureToCanvas(a.orientation, 4000, 3000, kWidth, kHeight);
  for (int k = 0; k < 4; ++k) {
    const TVec2 corner = aCanvas.Apply(board[k]);
    EXPECT_NEAR(placement->cornersA[2 * k], corner.x + kCanvasX, 1e-3);
    EXPECT_NEAR(placement->cornersA[2 * k + 1], corner.y + kCanvasY, 1e-3);
  }
  for (const TVec2 inB : {TVec2{1200, 1000}, {2000, 1500}, {2900, 2000}}) {
    const TVec2 wanted = Apply(bToA, inB), shown = ThroughHandles(placedA, placedB, inB);
    EXPECT_NEAR(shown.x, wanted.x, 0.01);
    EXPECT_NEAR(shown.y, wanted.y, 0.01);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Placement, PlacementCases,
    ::testing::Values(TPlacementCase{"same", false, 0, {0, 0, 0}}, TPlacementCase{"mirrored", true, 0, {1, 0, 0}},
                      TPlacementCase{"halfTurn", false, 180, {1, 1, 0}},
                      TPlacementCase{"quarterTurn", false, 90, {0, 0, 1}},
                      TPlacementCase{"mirroredSlightlyTurned", true, 20, {1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Placement, KeepsTheUsersHandlesOnAWhenNoOutlineIsGiven) {
  const std::array<float, 8> handles = {300, 260, 700, 250, 720, 560, 310, 570};
  const TSlotGeometry a{{0, 0, 0}, 4000, 3000, handles};
  const TSlotGeometry b{{0, 0, 0}, 4000, 3000, {}};
  const auto placement = PlaceAlignment(Mapping(false, 3, 1), std::nullopt, a, b, kWidth, kHeight);
  ASSERT_TRUE(placement.has_value());
  EXPECT_EQ(placement->cornersA, handles);
}

TEST(Placement, FramesTheBoardInsideWhenItsCornersLeaveAPicture) {
  // B shows A's board enlarged: A's corners fall outside B's picture.
  const TSlotGeometry a{{0, 0, 0}, 4000, 3000, {}};
  const TSlotGeometry b{{0, 0, 0}, 4000, 3000, {}};
  const THomography2 bToA = Mapping(false, 0, 0.5);
  const std::array<TVec2, 4> board = {TVec2{100, 100}, {3900, 100}, {3900, 2900}, {100, 2900}};
  const auto placement = PlaceAlignment(bToA, board, a, b, kWidth, kHeight);
  ASSERT_TRUE(placement.has_value());
  const TSlotGeometry placedA{a.orientation, 4000, 3000, placement->cornersA};
  const TSlotGeometry placedB{placement->orientationB, 4000, 3000, placement->cornersB};
  for (float value : placement->cornersB) EXPECT_TRUE(std::isfinite(value));
  const TVec2 inB{2100, 1400};
  const TVec2 wanted = Apply(bToA, inB), shown = ThroughHandles(placedA, placedB, inB);
  EXPECT_NEAR(shown.x, wanted.x, 0.01);
  EXPECT_NEAR(shown.y, wanted.y, 0.01);
}

}  // namespace
