#include "align/lens_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include <opencv2/core.hpp>

namespace {

// The unknowns: the projective mapping between the normalised pinhole frames (g[8] = 1),
// then k1 of A and B, then k2 of A and B.
constexpr int kMappingTerms = 8;
constexpr int kMaxTerms = 12;
using TParameters = std::array<double, kMaxTerms>;

// Which terms a model frees: the projective mapping alone, with k1, with k1 and k2.
enum class TLensModel { None = kMappingTerms, K1 = 10, K2 = 12 };

// Fewer shared holes than this leave a lens's few pixels at the edges unproven.
constexpr size_t kMinHoles = 16;
// Holes held out in turn to judge a model on holes it was not fitted to.
constexpr int kFolds = 5;
// A lens must place held-out holes better by this share and this many pixels (median).
constexpr double kBetterShare = 0.1;
constexpr double kBetterPixels = 0.01;
// Levenberg-Marquardt: at most this many steps, stopping when a step moves the fit less
// than this (pixels of A at the photo's corner).
constexpr int kMaxSteps = 40;
constexpr double kSettled = 1e-6;
// Residuals beyond this many robust spreads count with a falling (Huber) weight, never
// below this floor in pixels: a mismatched hole cannot drag the lens.
constexpr double kHuberSpreads = 2.5;
constexpr double kHuberFloorPixels = 0.05;

// Pixel to normalised coordinates of a photo: centred, in half diagonals.
struct TFrame {
  double cx, cy, r;
  TFrame(int width, int height) : cx((width - 1) / 2.0), cy((height - 1) / 2.0), r(std::hypot(width, height) / 2) {}
  cv::Matx33d ToNormal() const { return {1 / r, 0, -cx / r, 0, 1 / r, -cy / r, 0, 0, 1}; }
};

struct TProblem {
  std::vector<TLensPoint> inA, inB;  // the holes' centres, photo pixels
  TFrame frameA, frameB;
  int widthA, heightA, widthB, heightB;
};

cv::Matx33d MappingOf(const TParameters& p) { return {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 1}; }

TLens LensA(const TProblem& problem, const TParameters& p) {
  return TLens({p[8], p[10]}, problem.widthA, problem.heightA);
}
TLens LensB(const TProblem& problem, const TParameters& p) {
  return TLens({p[9], p[11]}, problem.widthB, problem.heightB);
}

// B's pinhole positions under the current B lens, normalised.
std::vector<cv::Point2d> PinholeB(const TProblem& problem, const TParameters& p, const std::vector<int>& holes) {
  const TLens lens = LensB(problem, p);
  std::vector<cv::Point2d> out;
  out.reserve(holes.size());
  for (int i : holes) {
    const TLensPoint u = lens.Undistort(problem.inB[size_t(i)]);
    out.emplace_back((u.x - problem.frameB.cx) / problem.frameB.r, (u.y - problem.frameB.cy) / problem.frameB.r);
  }
  return out;
}

// Residuals (x then y per hole, pixels of A) given B's pinhole positions.
void Residuals(const TProblem& problem, const TParameters& p, const std::vector<int>& holes,
               const std::vector<cv::Point2d>& pinholeB, std::vector<double>& out) {
  const cv::Matx33d g = MappingOf(p);
  const TLens lens = LensA(problem, p);
  const TFrame& f = problem.frameA;
  out.resize(2 * holes.size());
  for (size_t j = 0; j < holes.size(); ++j) {
    const cv::Point2d& u = pinholeB[j];
    const double w = g(2, 0) * u.x + g(2, 1) * u.y + g(2, 2);
    const TLensPoint pinholeA{f.cx + f.r * (g(0, 0) * u.x + g(0, 1) * u.y + g(0, 2)) / w,
                              f.cy + f.r * (g(1, 0) * u.x + g(1, 1) * u.y + g(1, 2)) / w};
    const TLensPoint d = lens.Distort(pinholeA);
    const TLensPoint& a = problem.inA[size_t(holes[j])];
    out[2 * j] = d.x - a.x;
    out[2 * j + 1] = d.y - a.y;
  }
}

std::vector<double> Distances(const std::vector<double>& residuals) {
  std::vector<double> distances(residuals.size() / 2);
  for (size_t j = 0; j < distances.size(); ++j) distances[j] = std::hypot(residuals[2 * j], residuals[2 * j + 1]);
  return distances;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// Huber weights per hole for the current residuals.
std::vector<double> RobustWeights(const std::vector<double>& distances) {
  const double limit = std::max(kHuberFloorPixels, kHuberSpreads * 1.4826 * Median(distances));
  std::vector<double> weights(distances.size());
  for (size_t j = 0; j < distances.size(); ++j) weights[j] = distances[j] <= limit ? 1 : limit / distances[j];
  return weights;
}

double Cost(const std::vector<double>& residuals, const std::vector<double>& weights) {
  double cost = 0;
  for (size_t j = 0; j < weights.size(); ++j) {
    cost += weights[j] * (residuals[2 * j] * residuals[2 * j] + residuals[2 * j + 1] * residuals[2 * j + 1]);
  }
  return cost;
}

// How the residuals (x then y per hole) move with each of the model's terms, by forward
// differences. B's pinhole positions depend on B's terms alone, so the other columns
// reuse them.
cv::Mat Jacobian(const TProblem& problem, const TParameters& p, TLensModel model, const std::vector<int>& holes,
                 const std::vector<cv::Point2d>& pinholeB, const std::vector<double>& residuals) {
  const int terms = int(model);
  cv::Mat jacobian(int(residuals.size()), terms, CV_64F);
  std::vector<double> shifted;
  for (int t = 0; t < terms; ++t) {
    constexpr double kDelta = 1e-7;
    TParameters moved = p;
    moved[size_t(t)] += kDelta;
    const bool lensB = t == 9 || t == 11;
    Residuals(problem, moved, holes, lensB ? PinholeB(problem, moved, holes) : pinholeB, shifted);
    for (size_t r = 0; r < residuals.size(); ++r) jacobian.at<double>(int(r), t) = (shifted[r] - residuals[r]) / kDelta;
  }
  return jacobian;
}

// Levenberg-Marquardt over the model's terms, reweighted as it goes.
TParameters Fit(const TProblem& problem, TParameters p, TLensModel model, const std::vector<int>& holes) {
  const int terms = int(model);
  std::vector<cv::Point2d> pinholeB = PinholeB(problem, p, holes);
  std::vector<double> residuals;
  Residuals(problem, p, holes, pinholeB, residuals);
  double lambda = 1e-3;
  for (int step = 0; step < kMaxSteps; ++step) {
    const std::vector<double> weights = RobustWeights(Distances(residuals));
    const cv::Mat jacobian = Jacobian(problem, p, model, holes, pinholeB, residuals);
    cv::Mat weighted = jacobian.clone();
    cv::Mat weightedResiduals(int(residuals.size()), 1, CV_64F);
    for (size_t r = 0; r < residuals.size(); ++r) {
      weighted.row(int(r)) *= weights[r / 2];
      weightedResiduals.at<double>(int(r)) = weights[r / 2] * residuals[r];
    }
    const cv::Mat normal = jacobian.t() * weighted;
    const cv::Mat gradient = jacobian.t() * weightedResiduals;
    const double before = Cost(residuals, weights);
    bool improved = false;
    double moved = 0;
    for (int attempt = 0; attempt < 10 && !improved; ++attempt) {
      cv::Mat damped = normal.clone();
      for (int t = 0; t < terms; ++t) damped.at<double>(t, t) *= 1 + lambda;
      cv::Mat change;
      if (!cv::solve(damped, -gradient, change, cv::DECOMP_CHOLESKY)) {
        lambda *= 10;
        continue;
      }
      TParameters trial = p;
      for (int t = 0; t < terms; ++t) trial[size_t(t)] += change.at<double>(t);
      std::vector<cv::Point2d> trialPinhole = PinholeB(problem, trial, holes);
      std::vector<double> trialResiduals;
      Residuals(problem, trial, holes, trialPinhole, trialResiduals);
      const double after = Cost(trialResiduals, weights);
      if (std::isfinite(after) && after <= before) {
        moved = cv::norm(change) * problem.frameA.r;
        p = trial;
        pinholeB = std::move(trialPinhole);
        residuals = std::move(trialResiduals);
        lambda = std::max(lambda / 3, 1e-9);
        improved = true;
      } else {
        lambda *= 4;
      }
    }
    if (!improved || moved < kSettled) break;
  }
  return p;
}

// The median distance, over all the holes, of each hole from where a model fitted to the
// other folds puts it.
double HeldOutMedian(const TProblem& problem, const TParameters& start, TLensModel model) {
  std::vector<double> errors;
  const int count = int(problem.inA.size());
  for (int fold = 0; fold < kFolds; ++fold) {
    std::vector<int> training, test;
    for (int i = 0; i < count; ++i) (i % kFolds == fold ? test : training).push_back(i);
    const TParameters fitted = Fit(problem, start, model, training);
    std::vector<double> residuals;
    Residuals(problem, fitted, test, PinholeB(problem, fitted, test), residuals);
    for (double distance : Distances(residuals)) errors.push_back(distance);
  }
  return Median(errors);
}

bool Beats(double challenger, double holder) {
  return challenger < holder - std::max(kBetterPixels, kBetterShare * holder);
}

// The problem and the start of every fit: the photos' mapping in normalised coordinates.
TParameters Start(const TProblem& problem, const TAlignHomography& bToA) {
  const cv::Matx33d pixels(bToA.data());
  cv::Matx33d normal = problem.frameA.ToNormal() * pixels * problem.frameB.ToNormal().inv();
  normal *= 1 / normal(2, 2);
  TParameters start{};
  for (int t = 0; t < kMappingTerms; ++t) start[size_t(t)] = normal.val[t];
  return start;
}

// The fitted mapping between the photos' pinhole frames in their pixels.
TAlignHomography PixelMapping(const TProblem& problem, const TParameters& fitted) {
  const cv::Matx33d bToA = problem.frameA.ToNormal().inv() * MappingOf(fitted) * problem.frameB.ToNormal();
  TAlignHomography out;
  for (int i = 0; i < 9; ++i) out[size_t(i)] = bToA.val[i] / bToA(2, 2);
  return out;
}

std::vector<int> AllHoles(const TProblem& problem) {
  std::vector<int> all(problem.inA.size());
  std::iota(all.begin(), all.end(), 0);
  return all;
}

}  // namespace

TLensGuess GuessLenses(const std::vector<TLensPoint>& inA, const std::vector<TLensPoint>& inB,
                       const TAlignHomography& bToA, int widthA, int heightA, int widthB, int heightB) {
  const TProblem problem{inA, inB, TFrame(widthA, heightA), TFrame(widthB, heightB), widthA, heightA, widthB, heightB};
  const TParameters fitted = Fit(problem, Start(problem, bToA), TLensModel::K1, AllHoles(problem));
  return {LensA(problem, fitted), LensB(problem, fitted), PixelMapping(problem, fitted)};
}

TAlignPoint MapBToA(const TAlignResult& result, TAlignPoint inB) {
  const TLensPoint pinholeB = result.lensB.Undistort({inB.x, inB.y});
  const auto& h = result.bToA;
  const double w = h[6] * pinholeB.x + h[7] * pinholeB.y + h[8];
  const TLensPoint pinholeA{(h[0] * pinholeB.x + h[1] * pinholeB.y + h[2]) / w,
                            (h[3] * pinholeB.x + h[4] * pinholeB.y + h[5]) / w};
  const TLensPoint inA = result.lensA.Distort(pinholeA);
  return {inA.x, inA.y};
}

namespace {

TProblem ProblemOf(const TAlignResult& result, int widthA, int heightA, int widthB, int heightB) {
  TProblem problem{{}, {}, TFrame(widthA, heightA), TFrame(widthB, heightB), widthA, heightA, widthB, heightB};
  for (const TMatchedHole& hole : result.holes) {
    problem.inA.push_back({hole.inA.x, hole.inA.y});
    problem.inB.push_back({hole.inB.x, hole.inB.y});
  }
  return problem;
}

// Takes the fitted mapping and lenses into `result`, with every hole's residual under them.
void Adopt(TAlignResult& result, const TProblem& problem, const TParameters& fitted) {
  result.bToA = PixelMapping(problem, fitted);
  result.lensA = LensA(problem, fitted);
  result.lensB = LensB(problem, fitted);
  std::vector<double> residuals;
  for (TMatchedHole& hole : result.holes) {
    const TAlignPoint mapped = MapBToA(result, hole.inB);
    hole.residual = std::hypot(mapped.x - hole.inA.x, mapped.y - hole.inA.y);
    residuals.push_back(hole.residual);
  }
  result.medianResidual = Median(residuals);
  result.worstResidual = residuals.empty() ? 0 : *std::max_element(residuals.begin(), residuals.end());
  // The lenses made the handles' start better, so it is no longer kept as it was.
  result.startKept = false;
}

// The result's mapping and lenses as the fit's terms.
TParameters Current(const TProblem& problem, const TAlignResult& result) {
  TParameters p = Start(problem, result.bToA);
  p[8] = result.lensA.Terms().k1;
  p[9] = result.lensB.Terms().k1;
  p[10] = result.lensA.Terms().k2;
  p[11] = result.lensB.Terms().k2;
  return p;
}

}  // namespace

void CorrectLens(TAlignResult& result, int widthA, int heightA, int widthB, int heightB) {
  if (!result.aligned || result.holes.size() < kMinHoles) return;
  const TProblem problem = ProblemOf(result, widthA, heightA, widthB, heightB);
  const TParameters start = Start(problem, result.bToA);

  const double projective = HeldOutMedian(problem, start, TLensModel::None);
  const double withK1 = HeldOutMedian(problem, start, TLensModel::K1);
  if (!Beats(withK1, projective)) return;
  const bool k2Pays = Beats(HeldOutMedian(problem, start, TLensModel::K2), withK1);
  Adopt(result, problem, Fit(problem, start, k2Pays ? TLensModel::K2 : TLensModel::K1, AllHoles(problem)));
}

void RefitLens(TAlignResult& result, int widthA, int heightA, int widthB, int heightB) {
  const TProblem problem = ProblemOf(result, widthA, heightA, widthB, heightB);
  const TParameters start = Current(problem, result);
  const bool k2 = start[10] != 0 || start[11] != 0;
  Adopt(result, problem, Fit(problem, start, k2 ? TLensModel::K2 : TLensModel::K1, AllHoles(problem)));
}

TMappingLinearisation LineariseMapping(const TAlignResult& result, int widthA, int heightA, int widthB, int heightB) {
  const TProblem problem = ProblemOf(result, widthA, heightA, widthB, heightB);
  const TParameters p = Current(problem, result);
  const TLensModel model = result.lensA.IsNone() && result.lensB.IsNone() ? TLensModel::None
                           : p[10] != 0 || p[11] != 0                     ? TLensModel::K2
                                                                          : TLensModel::K1;
  const std::vector<int> all = AllHoles(problem);
  const std::vector<cv::Point2d> pinholeB = PinholeB(problem, p, all);
  TMappingLinearisation linearised;
  Residuals(problem, p, all, pinholeB, linearised.residuals);
  linearised.jacobian = Jacobian(problem, p, model, all, pinholeB, linearised.residuals);
  linearised.weights = RobustWeights(Distances(linearised.residuals));
  return linearised;
}
