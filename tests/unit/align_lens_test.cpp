// The lens model and its fit: the model's inverse, its terms meaning the same at any
// resolution, and Align's fit finding the lenses of synthetic pairs (and none where
// there is none).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "align/lens_fit.h"
#include "align/lens_model.h"

namespace {

TEST(LensModel, NoTermsLeaveEveryPointExactlyWhereItIs) {
  const TLens none(TLensTerms{}, 4000, 3000);
  for (const TLensPoint p : {TLensPoint{0.1, 0.2}, {3999.3, 17}, {-250, 3100.123456789}}) {
    EXPECT_EQ(none.Distort(p).x, p.x);
    EXPECT_EQ(none.Distort(p).y, p.y);
    EXPECT_EQ(none.Undistort(p).x, p.x);
    EXPECT_EQ(none.Undistort(p).y, p.y);
  }
}

TEST(LensModel, UndistortUndoesDistortAcrossThePhoto) {
  for (const TLensTerms terms : {TLensTerms{-0.05, 0}, {0.04, 0}, {-0.03, 0.01}, {0.02, -0.02}}) {
    const TLens lens(terms, 4000, 3000);
    for (const TLensPoint p : {TLensPoint{0, 0}, {3999, 2999}, {1999.5, 1499.5}, {100, 2500}, {3000, 40}}) {
      const TLensPoint pinhole = lens.Undistort(p);
      const TLensPoint back = lens.Distort(pinhole);
      EXPECT_NEAR(back.x, p.x, 1e-9) << terms.k1;
      EXPECT_NEAR(back.y, p.y, 1e-9) << terms.k1;
    }
  }
}

TEST(LensModel, TermsMeanTheSameAtAnyResolutionAndSignTellsTheWay) {
  // The photo's corner moves by the same share of the half diagonal at 12 MP and 0.75 MP:
  // inwards for barrel (k1 < 0), outwards for pincushion.
  for (const double k1 : {-0.04, 0.03}) {
    double shares[2];
    int index = 0;
    for (const int width : {4000, 1000}) {
      const int height = width * 3 / 4;
      const TLens lens({k1, 0}, width, height);
      const TLensPoint corner = lens.Distort({-0.5, -0.5});
      const double half = std::hypot(width, height) / 2;
      shares[index++] = (std::hypot(corner.x - (width - 1) / 2.0, corner.y - (height - 1) / 2.0) - half) / half;
    }
    EXPECT_NEAR(shares[0], k1, 1e-12);
    EXPECT_NEAR(shares[1], k1, 1e-12);
  }
}

TEST(LensModel, BeyondTheFoldNothingShows) {
  const TLens lens({-0.1, 0}, 1000, 1000);  // folds at r^2 = 1 / 0.3
  EXPECT_FALSE(std::isfinite(lens.Distort({500 + 2000, 500}).x));
  EXPECT_TRUE(std::isfinite(lens.Distort({1000, 1000}).x));
}

constexpr int kWidth = 4000, kHeight = 3000;
// B's pinhole frame to A's: turned, scaled and tilted a little.
const TAlignHomography kBToA{0.95, -0.25, 700, 0.24, 0.93, -120, 1.5e-5, -1e-5, 1};

// B's pinhole point that the mapping carries onto A's `pinholeA`, by fixed-point steps.
TLensPoint PinholeBFor(TLensPoint pinholeA) {
  TAlignResult mapping;
  mapping.bToA = kBToA;
  TLensPoint pinholeB = pinholeA;
  for (int i = 0; i < 60; ++i) {
    const TAlignPoint mapped = MapBToA(mapping, {pinholeB.x, pinholeB.y});
    pinholeB = {pinholeB.x + 0.9 * (pinholeA.x - mapped.x), pinholeB.y + 0.9 * (pinholeA.y - mapped.y)};
  }
  return pinholeB;
}

// A rectangle of A's pinhole frame: where holes are scattered, or the board's outline.
struct TArea {
  double left, top, right, bottom;
};
constexpr TArea kBoard{300, 200, 3700, 2800};

// A board seen by two cameras with the given lenses: its holes' centres measured in both
// photos, and its four sides' edge points in each, all with a little noise. The holes lie
// in `holesIn` (the whole board, or only its middle).
struct TSyntheticPair {
  TAlignResult result;  // the holes, and the projective mapping to start from
  TLensPhoto a{kWidth, kHeight, {}}, b{kWidth, kHeight, {}};
};

TSyntheticPair SyntheticPair(TLensTerms lensA, TLensTerms lensB, unsigned seed, size_t holes = 200,
                             TArea holesIn = kBoard) {
  const TLens a(lensA, kWidth, kHeight), b(lensB, kWidth, kHeight);
  TSyntheticPair pair;
  TAlignResult& result = pair.result;
  result.aligned = true;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> x(holesIn.left, holesIn.right), y(holesIn.top, holesIn.bottom);
  std::normal_distribution<double> noise(0, 0.05);
  while (result.holes.size() < holes) {
    const TLensPoint pinholeA{x(random), y(random)};
    const TLensPoint inA = a.Distort(pinholeA), inB = b.Distort(PinholeBFor(pinholeA));
    if (inB.x < 0 || inB.y < 0 || inB.x > kWidth - 1 || inB.y > kHeight - 1) continue;
    result.holes.push_back({{inA.x + noise(random), inA.y + noise(random)}, {inB.x + noise(random), inB.y + noise(random)}, 0, 8});
  }
  // The sides, clear of the corners, their edges measured less precisely than holes.
  std::normal_distribution<double> edgeNoise(0, 0.15);
  const TLensPoint corners[4] = {{kBoard.left, kBoard.top}, {kBoard.right, kBoard.top},
                                 {kBoard.right, kBoard.bottom}, {kBoard.left, kBoard.bottom}};
  for (int side = 0; side < 4; ++side) {
    const TLensPoint from = corners[side], to = corners[(side + 1) % 4];
    std::vector<TLensPoint>& inA = pair.a.straightSides.emplace_back();
    std::vector<TLensPoint>& inB = pair.b.straightSides.emplace_back();
    for (int k = 0; k < 40; ++k) {
      const double t = 0.15 + 0.7 * k / 39;
      const TLensPoint pinholeA{from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)};
      const TLensPoint edgeA = a.Distort(pinholeA), edgeB = b.Distort(PinholeBFor(pinholeA));
      inA.push_back({edgeA.x + edgeNoise(random), edgeA.y + edgeNoise(random)});
      inB.push_back({edgeB.x + edgeNoise(random), edgeB.y + edgeNoise(random)});
    }
  }
  // The fit starts from the projective mapping between the photos' pinhole frames.
  result.bToA = kBToA;
  return pair;
}

// The worst distance, over a grid of points covering `area` to its edges, between where
// a point truly lies in A's photo and where `result` carries B's view of it.
double WorstOver(TArea area, const TAlignResult& result, TLensTerms lensA, TLensTerms lensB) {
  const TLens a(lensA, kWidth, kHeight), b(lensB, kWidth, kHeight);
  double worst = 0;
  for (int i = 0; i <= 10; ++i) {
    for (int j = 0; j <= 10; ++j) {
      const TLensPoint pinholeA{area.left + (area.right - area.left) * i / 10,
                                area.top + (area.bottom - area.top) * j / 10};
      const TLensPoint inA = a.Distort(pinholeA), inB = b.Distort(PinholeBFor(pinholeA));
      const TAlignPoint mapped = MapBToA(result, {inB.x, inB.y});
      worst = std::max(worst, std::hypot(mapped.x - inA.x, mapped.y - inA.y));
    }
  }
  return worst;
}

TEST(LensFit, FindsEachPhotosLensAndLeavesNoneWhereThereIsNone) {
  const struct {
    TLensTerms a, b;
  } cases[] = {{{-0.05, 0}, {0.04, 0}}, {{0.03, 0}, {-0.03, 0}}, {{-0.02, 0}, {-0.02, 0}}, {{0, 0}, {0, 0}}};
  for (const auto& c : cases) {
    TSyntheticPair pair = SyntheticPair(c.a, c.b, 5);
    TAlignResult& result = pair.result;
    CorrectLens(result, {kWidth, kHeight, {}}, {kWidth, kHeight, {}});
    SCOPED_TRACE(c.a.k1);
    EXPECT_NEAR(result.lensA.Terms().k1, c.a.k1, 0.002);
    EXPECT_NEAR(result.lensB.Terms().k1, c.b.k1, 0.002);
    if (c.a.IsNone() && c.b.IsNone()) {
      EXPECT_TRUE(result.lensA.IsNone());
      EXPECT_TRUE(result.lensB.IsNone());
    }
    // The holes' measured centres lie within their noise of where the result maps them.
    std::vector<double> distances;
    for (const TMatchedHole& hole : result.holes) {
      const TAlignPoint mapped = MapBToA(result, hole.inB);
      distances.push_back(std::hypot(mapped.x - hole.inA.x, mapped.y - hole.inA.y));
    }
    std::nth_element(distances.begin(), distances.begin() + 100, distances.end());
    EXPECT_LT(distances[100], 0.15);
  }
}

// After the holes are paired again through the lenses found, the fit goes on from those
// lenses, keeps to one term, and every hole's residual is its own under the new fit.
TEST(LensFit, RefitsFromTheLensesFoundWithEveryHolesResidual) {
  TAlignResult result = SyntheticPair({-0.05, 0}, {0.04, 0}, 7).result;
  result.lensA = TLens({-0.04, 0}, kWidth, kHeight);
  result.lensB = TLens({0.03, 0}, kWidth, kHeight);
  RefitLens(result, {kWidth, kHeight, {}}, {kWidth, kHeight, {}}, {});
  EXPECT_NEAR(result.lensA.Terms().k1, -0.05, 0.002);
  EXPECT_NEAR(result.lensB.Terms().k1, 0.04, 0.002);
  EXPECT_EQ(result.lensA.Terms().k2, 0);
  EXPECT_EQ(result.lensB.Terms().k2, 0);
  double worst = 0;
  for (const TMatchedHole& hole : result.holes) {
    const TAlignPoint mapped = MapBToA(result, hole.inB);
    EXPECT_DOUBLE_EQ(hole.residual, std::hypot(mapped.x - hole.inA.x, mapped.y - hole.inA.y));
    worst = std::max(worst, hole.residual);
  }
  EXPECT_EQ(result.worstResidual, worst);
  EXPECT_LT(result.medianResidual, 0.15);
}

// How far the worse of the two photos' k1 lies from the truth.
double K1Error(const TAlignResult& result, TLensTerms lensA, TLensTerms lensB) {
  return std::max(std::abs(result.lensA.Terms().k1 - lensA.k1), std::abs(result.lensB.Terms().k1 - lensB.k1));
}

// Where the holes lie only in the board's middle, or are few, they barely see the lens,
// which grows towards the edges: the holes alone get it wrong (or, too few, not at all),
// and the board's straight sides pin it. Where the holes are, B's view then lies on A's.
TEST(LensFit, TheBoardsStraightSidesPinTheLensTheHolesBarelySee) {
  const TLensTerms lensA{-0.04, 0}, lensB{0.04, 0};
  const struct {
    const char* name;
    size_t holes;
    TArea holesIn;
  } cases[] = {{"holes in the middle", 30, {1600, 1150, 2400, 1850}}, {"few holes", 10, kBoard}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSyntheticPair pair = SyntheticPair(lensA, lensB, 11, c.holes, c.holesIn);
    TAlignResult holesOnly = pair.result;
    CorrectLens(holesOnly, {kWidth, kHeight, {}}, {kWidth, kHeight, {}});
    EXPECT_GT(K1Error(holesOnly, lensA, lensB), 0.003);

    TAlignResult& withSides = pair.result;
    const TLensChoice choice = CorrectLens(withSides, pair.a, pair.b);
    EXPECT_TRUE(choice.sides);
    EXPECT_LT(K1Error(withSides, lensA, lensB), 0.002);
    EXPECT_LT(WorstOver(c.holesIn, withSides, lensA, lensB), 0.3);
  }
}

// A stretch of a side pushed off its line (a connector over the edge that the edge finder
// let through) does not bend the lens.
TEST(LensFit, AStretchOfASideOffItsLineDoesNotBendTheLens) {
  const TLensTerms lensA{-0.04, 0}, lensB{0.03, 0};
  const TArea middle{1500, 1100, 2500, 1900};
  TSyntheticPair pair = SyntheticPair(lensA, lensB, 13, 40, middle);
  for (size_t k = 10; k < 18; ++k) pair.a.straightSides[0][k].y -= 4;
  const TLensChoice choice = CorrectLens(pair.result, pair.a, pair.b);
  EXPECT_TRUE(choice.sides);
  EXPECT_LT(K1Error(pair.result, lensA, lensB), 0.002);
  EXPECT_LT(WorstOver(middle, pair.result, lensA, lensB), 0.3);
}

}  // namespace
