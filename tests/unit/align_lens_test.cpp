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

// Holes spread over a board seen by two cameras with the given lenses, their centres
// measured with a little noise.
TAlignResult SyntheticPair(TLensTerms lensA, TLensTerms lensB, unsigned seed) {
  constexpr int kWidth = 4000, kHeight = 3000;
  const TLens a(lensA, kWidth, kHeight), b(lensB, kWidth, kHeight);
  // B's pinhole frame to A's: turned, scaled and tilted a little.
  const TAlignHomography bToA{0.95, -0.25, 700, 0.24, 0.93, -120, 1.5e-5, -1e-5, 1};
  TAlignResult result;
  result.aligned = true;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> x(300, 3700), y(200, 2800);
  std::normal_distribution<double> noise(0, 0.05);
  while (result.holes.size() < 200) {
    const TLensPoint pinholeA{x(random), y(random)};
    // B's pinhole point for A's, by the mapping's inverse, solved by fixed-point steps.
    TLensPoint pinholeB = pinholeA;
    for (int i = 0; i < 60; ++i) {
      TAlignResult mapping;
      mapping.bToA = bToA;
      const TAlignPoint mapped = MapBToA(mapping, {pinholeB.x, pinholeB.y});
      pinholeB = {pinholeB.x + 0.9 * (pinholeA.x - mapped.x), pinholeB.y + 0.9 * (pinholeA.y - mapped.y)};
    }
    const TLensPoint inA = a.Distort(pinholeA), inB = b.Distort(pinholeB);
    if (inB.x < 0 || inB.y < 0 || inB.x > kWidth - 1 || inB.y > kHeight - 1) continue;
    result.holes.push_back({{inA.x + noise(random), inA.y + noise(random)}, {inB.x + noise(random), inB.y + noise(random)}, 0, 8});
  }
  // The fit starts from the projective mapping between the photos' pinhole frames.
  result.bToA = bToA;
  return result;
}

TEST(LensFit, FindsEachPhotosLensAndLeavesNoneWhereThereIsNone) {
  const struct {
    TLensTerms a, b;
  } cases[] = {{{-0.05, 0}, {0.04, 0}}, {{0.03, 0}, {-0.03, 0}}, {{-0.02, 0}, {-0.02, 0}}, {{0, 0}, {0, 0}}};
  for (const auto& c : cases) {
    TAlignResult result = SyntheticPair(c.a, c.b, 5);
    CorrectLens(result, 4000, 3000, 4000, 3000);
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
  TAlignResult result = SyntheticPair({-0.05, 0}, {0.04, 0}, 7);
  result.lensA = TLens({-0.04, 0}, 4000, 3000);
  result.lensB = TLens({0.03, 0}, 4000, 3000);
  RefitLens(result, 4000, 3000, 4000, 3000);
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

}  // namespace
