// The result line's figures: how far the mapping itself puts B's view of each shared hole
// from where A shows it, told apart from both photos' noise in centring the holes, on
// holes whose true places are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include <opencv2/calib3d.hpp>

#include "align/align.h"
#include "align/lens_model.h"
#include "align/mapping_error.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// B's photo to A's: turned, scaled and tilted a little.
const cv::Matx33d kTruth(0.95, -0.25, 700, 0.24, 0.93, -120, 1.5e-5, -1e-5, 1);

cv::Point2d Apply(const cv::Matx33d& h, cv::Point2d p) {
  const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1);
  return {q[0] / q[2], q[1] / q[2]};
}

// A hole where each photo truly shows it, and where the hole finder centred it.
struct TSeenHole {
  cv::Point2d trueA, trueB, foundA, foundB;
};

// `count` holes over the board, A's photo bent by `lensA`, each centred with a little
// noise, and every fifth a small via beside legend centred up to a pixel off.
std::vector<TSeenHole> SeenHoles(int count, TLensTerms lensA, unsigned seed) {
  const TLens lens(lensA, kWidth, kHeight);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> x(300, 3700), y(200, 2800);
  std::normal_distribution<double> fine(0, 0.08), rough(0, 0.5);
  std::vector<TSeenHole> holes;
  while (int(holes.size()) < count) {
    const cv::Point2d pinholeA(x(random), y(random));
    const TLensPoint inA = lens.Distort({pinholeA.x, pinholeA.y});
    const cv::Point2d trueA(inA.x, inA.y), trueB = Apply(kTruth.inv(), pinholeA);
    if (trueB.x < 0 || trueB.y < 0 || trueB.x > kWidth - 1 || trueB.y > kHeight - 1) continue;
    std::normal_distribution<double>& noise = holes.size() % 5 == 0 ? rough : fine;
    holes.push_back({trueA, trueB, trueA + cv::Point2d(noise(random), noise(random)),
                     trueB + cv::Point2d(noise(random), noise(random))});
  }
  return holes;
}

// The projective mapping fitted to the found centres by least squares, as the alignment
// fits it.
cv::Matx33d Fitted(const std::vector<TSeenHole>& holes) {
  std::vector<cv::Point2d> from, to;
  for (const TSeenHole& hole : holes) {
    from.push_back(hole.foundB);
    to.push_back(hole.foundA);
  }
  return cv::Matx33d(cv::findHomography(from, to, 0).ptr<double>());
}

TAlignResult ResultOf(const std::vector<TSeenHole>& holes, const cv::Matx33d& bToA) {
  TAlignResult result;
  result.aligned = true;
  for (int i = 0; i < 9; ++i) result.bToA[size_t(i)] = bToA.val[i] / bToA(2, 2);
  std::vector<double> residuals;
  for (const TSeenHole& hole : holes) {
    const double residual = cv::norm(Apply(bToA, hole.foundB) - hole.foundA);
    result.holes.push_back({{hole.foundA.x, hole.foundA.y}, {hole.foundB.x, hole.foundB.y}, residual, 4});
    residuals.push_back(residual);
  }
  std::sort(residuals.begin(), residuals.end());
  result.medianResidual = residuals[residuals.size() / 2];
  result.worstResidual = residuals.back();
  return result;
}

// The median and worst distance between where each hole truly lies in A and where the
// mapping carries B's true view of it.
std::pair<double, double> TrueError(const std::vector<TSeenHole>& holes, const cv::Matx33d& bToA) {
  std::vector<double> errors;
  for (const TSeenHole& hole : holes) errors.push_back(cv::norm(Apply(bToA, hole.trueB) - hole.trueA));
  std::sort(errors.begin(), errors.end());
  return {errors[errors.size() / 2], errors.back()};
}

// Each figure within 1.5 times the truth either way, give or take the tenth of a pixel
// below which no photo measures.
void ExpectNear(double said, double truth, const char* what) {
  EXPECT_LE(said, 1.5 * truth + 0.1) << what;
  EXPECT_GE(said, truth / 1.5 - 0.1) << what;
}

// Over many holes the residuals are the centring noise, several times the mapping's own
// error; the figures are that error, not the noise; over few holes the mapping follows
// their noise further, and the figures grow with it.
TEST(MappingError, IsTheFittedMappingsErrorNotTheHolesNoise) {
  const struct {
    int holes;
    unsigned seed;
  } cases[] = {{300, 1}, {300, 2}, {120, 3}, {40, 4}, {12, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holes);
    const std::vector<TSeenHole> holes = SeenHoles(c.holes, {}, c.seed);
    const cv::Matx33d fitted = Fitted(holes);
    const TAlignResult result = ResultOf(holes, fitted);
    const auto [trueMedian, trueWorst] = TrueError(holes, fitted);
    const TMappingError said = EstimateMappingError(result, kWidth, kHeight, kWidth, kHeight);
    ExpectNear(said.median, trueMedian, "median");
    ExpectNear(said.worst, trueWorst, "worst");
    if (c.holes >= 100) {
      EXPECT_GT(result.worstResidual, 3 * trueWorst);
    }
  }
}

// A mapping off the holes (a handle a few pixels out, a lens it does not follow) is off
// however many holes there are: the figures stay as large as its true error.
TEST(MappingError, AMappingOffTheHolesStaysOff) {
  const std::vector<TSeenHole> straight = SeenHoles(200, {}, 6);
  // Turned by a thousandth of a radian about A's photo's middle: up to 2.5 px at its corners.
  const cv::Matx33d turn = cv::Matx33d(1, 0, 2000, 0, 1, 1500, 0, 0, 1) *
                           cv::Matx33d(std::cos(1e-3), -std::sin(1e-3), 0, std::sin(1e-3), std::cos(1e-3), 0, 0, 0, 1) *
                           cv::Matx33d(1, 0, -2000, 0, 1, -1500, 0, 0, 1);
  const cv::Matx33d turned = turn * Fitted(straight);
  const std::vector<TSeenHole> bent = SeenHoles(200, {-0.004, 0}, 7);
  const cv::Matx33d ignoringLens = Fitted(bent);
  for (const auto& [holes, bToA] : {std::pair{straight, turned}, std::pair{bent, ignoringLens}}) {
    SCOPED_TRACE(&holes == &straight ? "turned" : "a lens not followed");
    const auto [trueMedian, trueWorst] = TrueError(holes, bToA);
    ASSERT_GT(trueWorst, 1.0);
    const TMappingError said = EstimateMappingError(ResultOf(holes, bToA), kWidth, kHeight, kWidth, kHeight);
    ExpectNear(said.median, trueMedian, "median");
    ExpectNear(said.worst, trueWorst, "worst");
  }
}

TEST(MappingError, NoHolesNoError) {
  const TMappingError none = EstimateMappingError(TAlignResult{}, kWidth, kHeight, kWidth, kHeight);
  EXPECT_EQ(none.median, 0);
  EXPECT_EQ(none.worst, 0);
}

}  // namespace
