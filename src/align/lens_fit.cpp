#include "align/lens_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include <opencv2/core.hpp>

#include "align/median.h"

namespace {

// The unknowns: the projective mapping between the normalised pinhole frames (g[8] = 1),
// then k1 of A and B, then k2 of A and B.
constexpr int kMappingTerms = 8;
constexpr int kMaxTerms = 12;
using TParameters = std::array<double, kMaxTerms>;

// Which terms a model frees: the projective mapping alone, with k1, with k1 and k2.
enum class TLensModel { None = kMappingTerms, K1 = 10, K2 = 12 };

// Fewer shared holes than this leave a lens's few pixels at the edges unproven; where
// the board's straight sides show, they measure the lens and the holes need only prove
// that it places them better, for which fewer do.
constexpr size_t kMinHoles = 16;
constexpr size_t kMinHolesWithSides = 8;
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
// The spreads of the holes' and the side points' residuals, by which the two kinds are
// weighed against each other, are taken as no finer than this many pixels.
constexpr double kFinestSpreadPixels = 0.01;

// Pixel to normalised coordinates of a photo: centred, in half diagonals.
struct TFrame {
  double cx, cy, r;
  TFrame(int width, int height) : cx((width - 1) / 2.0), cy((height - 1) / 2.0), r(std::hypot(width, height) / 2) {}
  cv::Matx33d ToNormal() const { return {1 / r, 0, -cx / r, 0, 1 / r, -cy / r, 0, 0, 1}; }
};

using TSides = std::vector<std::vector<TLensPoint>>;

struct TProblem {
  std::vector<TLensPoint> inA, inB;  // the holes' centres, photo pixels
  TFrame frameA, frameB;
  int widthA, heightA, widthB, heightB;
  TSides sidesA, sidesB;  // edge points of the board's straight sides, photo pixels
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
void HoleResiduals(const TProblem& problem, const TParameters& p, const std::vector<int>& holes,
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

// How far each side's points, undistorted by `lens`, lie from the line that fits them
// best (pixels of their photo, signed), appended to `out`.
void StraightnessResiduals(const TLens& lens, const TSides& sides, std::vector<double>& out) {
  std::vector<TLensPoint> pinhole;
  for (const std::vector<TLensPoint>& side : sides) {
    pinhole.clear();
    double meanX = 0, meanY = 0;
    for (const TLensPoint& p : side) {
      pinhole.push_back(lens.Undistort(p));
      meanX += pinhole.back().x / double(side.size());
      meanY += pinhole.back().y / double(side.size());
    }
    double xx = 0, yy = 0, xy = 0;
    for (const TLensPoint& u : pinhole) {
      xx += (u.x - meanX) * (u.x - meanX);
      yy += (u.y - meanY) * (u.y - meanY);
      xy += (u.x - meanX) * (u.y - meanY);
    }
    const double angle = 0.5 * std::atan2(2 * xy, xx - yy);
    const double normalX = -std::sin(angle), normalY = std::cos(angle);
    for (const TLensPoint& u : pinhole) out.push_back((u.x - meanX) * normalX + (u.y - meanY) * normalY);
  }
}

// Everything the fit weighs: the holes' residuals (x then y per hole, pixels of A) and,
// when the sides count, their points' distances from straight in A's photo and in B's.
struct TResiduals {
  std::vector<double> holes, sidesA, sidesB;

  std::vector<double> All() const {
    std::vector<double> all = holes;
    all.insert(all.end(), sidesA.begin(), sidesA.end());
    all.insert(all.end(), sidesB.begin(), sidesB.end());
    return all;
  }
};

TResiduals Evaluate(const TProblem& problem, const TParameters& p, const std::vector<int>& holes,
                    const std::vector<cv::Point2d>& pinholeB, bool sides) {
  TResiduals out;
  HoleResiduals(problem, p, holes, pinholeB, out.holes);
  if (sides) {
    StraightnessResiduals(LensA(problem, p), problem.sidesA, out.sidesA);
    StraightnessResiduals(LensB(problem, p), problem.sidesB, out.sidesB);
  }
  return out;
}

// Huber's weight for each residual, in the order of TResiduals::All: residuals beyond
// kHuberSpreads robust spreads of their kind (never below kHuberFloorPixels) count less
// the further they lie, so a mismatched hole or a stray edge point cannot drag the lens.
// The side points' weights are scaled besides by how precisely they are measured beside
// the holes (the square of their spreads' ratio), so that neither kind outweighs the
// other by its numbers alone.
std::vector<double> RobustWeights(const TResiduals& residuals) {
  const std::vector<double> distances = Distances(residuals.holes);
  const double holeMedian = Median(distances);
  const double limit = std::max(kHuberFloorPixels, kHuberSpreads * 1.4826 * holeMedian);
  std::vector<double> weights;
  for (double distance : distances) {
    const double weight = distance <= limit ? 1 : limit / distance;
    weights.insert(weights.end(), {weight, weight});
  }
  std::vector<double> sides = residuals.sidesA;
  sides.insert(sides.end(), residuals.sidesB.begin(), residuals.sidesB.end());
  if (sides.empty()) return weights;
  for (double& side : sides) side = std::abs(side);
  const double sideMedian = Median(sides);
  const double sideLimit = std::max(kHuberFloorPixels, kHuberSpreads * 1.4826 * sideMedian);
  // The median of a 2-D normal's distance is 1.1774 of its spread per axis; of a 1-D
  // one's absolute value, 0.6745.
  const double holeSpread = std::max(kFinestSpreadPixels, holeMedian / 1.1774);
  const double sideSpread = std::max(kFinestSpreadPixels, sideMedian / 0.6745);
  const double precision = (holeSpread * holeSpread) / (sideSpread * sideSpread);
  for (double side : sides) weights.push_back(precision * (side <= sideLimit ? 1 : sideLimit / side));
  return weights;
}

double Cost(const std::vector<double>& residuals, const std::vector<double>& weights) {
  double cost = 0;
  for (size_t r = 0; r < weights.size(); ++r) cost += weights[r] * residuals[r] * residuals[r];
  return cost;
}

// How the residuals (the holes' x then y, then with `sides` the sides' points) move with
// each of the model's terms, by forward differences. B's pinhole positions depend on B's
// terms alone, and each photo's sides on its own terms alone, so the other columns reuse
// them.
cv::Mat Jacobian(const TProblem& problem, const TParameters& p, TLensModel model, const std::vector<int>& holes,
                 const std::vector<cv::Point2d>& pinholeB, const TResiduals& current, bool sides) {
  const std::vector<double> residuals = current.All();
  const int terms = int(model);
  cv::Mat jacobian(int(residuals.size()), terms, CV_64F);
  for (int t = 0; t < terms; ++t) {
    constexpr double kDelta = 1e-7;
    TParameters moved = p;
    moved[size_t(t)] += kDelta;
    const bool lensA = t == 8 || t == 10, lensB = t == 9 || t == 11;
    TResiduals shifted;
    HoleResiduals(problem, moved, holes, lensB ? PinholeB(problem, moved, holes) : pinholeB, shifted.holes);
    shifted.sidesA = current.sidesA;
    shifted.sidesB = current.sidesB;
    if (sides && lensA) {
      shifted.sidesA.clear();
      StraightnessResiduals(LensA(problem, moved), problem.sidesA, shifted.sidesA);
    }
    if (sides && lensB) {
      shifted.sidesB.clear();
      StraightnessResiduals(LensB(problem, moved), problem.sidesB, shifted.sidesB);
    }
    const std::vector<double> all = shifted.All();
    for (size_t r = 0; r < residuals.size(); ++r) jacobian.at<double>(int(r), t) = (all[r] - residuals[r]) / kDelta;
  }
  return jacobian;
}

// Levenberg-Marquardt over the model's terms, reweighted as it goes, over `holes` and,
// with `sides`, the straight sides.
TParameters Fit(const TProblem& problem, TParameters p, TLensModel model, const std::vector<int>& holes, bool sides) {
  const int terms = int(model);
  sides = sides && model != TLensModel::None;
  std::vector<cv::Point2d> pinholeB = PinholeB(problem, p, holes);
  TResiduals current = Evaluate(problem, p, holes, pinholeB, sides);
  std::vector<double> residuals = current.All();
  double lambda = 1e-3;
  for (int step = 0; step < kMaxSteps; ++step) {
    const std::vector<double> weights = RobustWeights(current);
    const cv::Mat jacobian = Jacobian(problem, p, model, holes, pinholeB, current, sides);
    cv::Mat weighted = jacobian.clone();
    cv::Mat weightedResiduals(int(residuals.size()), 1, CV_64F);
    for (size_t r = 0; r < residuals.size(); ++r) {
      weighted.row(int(r)) *= weights[r];
      weightedResiduals.at<double>(int(r)) = weights[r] * residuals[r];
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
      TResiduals trialResiduals = Evaluate(problem, trial, holes, trialPinhole, sides);
      std::vector<double> trialAll = trialResiduals.All();
      const double after = Cost(trialAll, weights);
      if (std::isfinite(after) && after <= before) {
        moved = cv::norm(change) * problem.frameA.r;
        p = trial;
        pinholeB = std::move(trialPinhole);
        current = std::move(trialResiduals);
        residuals = std::move(trialAll);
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
// other folds (and, with `sides`, to the straight sides) puts it.
double HeldOutMedian(const TProblem& problem, const TParameters& start, TLensModel model, bool sides) {
  std::vector<double> errors;
  const int count = int(problem.inA.size());
  for (int fold = 0; fold < kFolds; ++fold) {
    std::vector<int> training, test;
    for (int i = 0; i < count; ++i) (i % kFolds == fold ? test : training).push_back(i);
    const TParameters fitted = Fit(problem, start, model, training, sides);
    std::vector<double> residuals;
    HoleResiduals(problem, fitted, test, PinholeB(problem, fitted, test), residuals);
    for (double distance : Distances(residuals)) errors.push_back(distance);
  }
  return Median(errors);
}

bool Beats(double challenger, double holder) {
  return challenger < holder - std::max(kBetterPixels, kBetterShare * holder);
}

// The median distance of the sides' points from straight under the lenses of `p`.
double SideMedian(const TProblem& problem, const TParameters& p) {
  std::vector<double> residuals;
  StraightnessResiduals(LensA(problem, p), problem.sidesA, residuals);
  StraightnessResiduals(LensB(problem, p), problem.sidesB, residuals);
  for (double& residual : residuals) residual = std::abs(residual);
  return Median(residuals);
}

std::vector<int> AllHoles(const TProblem& problem) {
  std::vector<int> all(problem.inA.size());
  std::iota(all.begin(), all.end(), 0);
  return all;
}

// Whether the sides measurably help the holes measure the lenses, judged on what each
// kind was not fitted to: the holes held out lie no worse with the sides than with the
// holes alone (`holesAlone` and `withSides`, their medians; infinite where the holes are
// too few to try alone), and the lenses the holes alone give leave the sides measurably
// bent where those fitted with the sides straighten them. Holes only in the board's
// middle cannot tell a lens that is right at its edges from one that is not; its sides
// can.
bool SidesHelp(const TProblem& problem, const TParameters& start, double holesAlone, double withSides) {
  if (!std::isfinite(holesAlone)) return true;
  if (Beats(holesAlone, withSides)) return false;
  const double bentByHoles = SideMedian(problem, Fit(problem, start, TLensModel::K1, AllHoles(problem), false));
  const double bentWithSides = SideMedian(problem, Fit(problem, start, TLensModel::K1, AllHoles(problem), true));
  return Beats(bentWithSides, bentByHoles);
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

}  // namespace

TLensGuess GuessLenses(const std::vector<TLensPoint>& inA, const std::vector<TLensPoint>& inB,
                       const TAlignHomography& bToA, int widthA, int heightA, int widthB, int heightB) {
  const TProblem problem{inA, inB, TFrame(widthA, heightA), TFrame(widthB, heightB), widthA, heightA, widthB, heightB, {}, {}};
  const TParameters fitted = Fit(problem, Start(problem, bToA), TLensModel::K1, AllHoles(problem), false);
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

TProblem ProblemOf(const TAlignResult& result, const TLensPhoto& a, const TLensPhoto& b) {
  TProblem problem{{}, {}, TFrame(a.width, a.height), TFrame(b.width, b.height), a.width, a.height, b.width, b.height,
                   a.straightSides, b.straightSides};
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

TLensChoice CorrectLens(TAlignResult& result, const TLensPhoto& a, const TLensPhoto& b) {
  const TProblem problem = ProblemOf(result, a, b);
  const bool sidesShow = !problem.sidesA.empty() || !problem.sidesB.empty();
  if (!result.aligned || result.holes.size() < (sidesShow ? kMinHolesWithSides : kMinHoles)) return {};
  const TParameters start = Start(problem, result.bToA);

  const double projective = HeldOutMedian(problem, start, TLensModel::None, false);
  // The holes alone, where there are enough of them to see the lens; the sides join them
  // where they measurably help.
  TLensChoice choice;
  double withK1 =
      result.holes.size() >= kMinHoles ? HeldOutMedian(problem, start, TLensModel::K1, false) : INFINITY;
  if (sidesShow) {
    const double withSides = HeldOutMedian(problem, start, TLensModel::K1, true);
    if (SidesHelp(problem, start, withK1, withSides)) {
      withK1 = withSides;
      choice.sides = true;
    }
  }
  if (!Beats(withK1, projective)) return {};
  choice.k2 = Beats(HeldOutMedian(problem, start, TLensModel::K2, choice.sides), withK1);
  Adopt(result, problem,
        Fit(problem, start, choice.k2 ? TLensModel::K2 : TLensModel::K1, AllHoles(problem), choice.sides));
  return choice;
}

void RefitLens(TAlignResult& result, const TLensPhoto& a, const TLensPhoto& b, TLensChoice choice) {
  const TProblem problem = ProblemOf(result, a, b);
  Adopt(result, problem,
        Fit(problem, Current(problem, result), choice.k2 ? TLensModel::K2 : TLensModel::K1, AllHoles(problem), choice.sides));
}

TMappingLinearisation LineariseMapping(const TAlignResult& result, int widthA, int heightA, int widthB, int heightB) {
  const TProblem problem = ProblemOf(result, TLensPhoto{widthA, heightA, {}}, TLensPhoto{widthB, heightB, {}});
  const TParameters p = Current(problem, result);
  const TLensModel model = result.lensA.IsNone() && result.lensB.IsNone() ? TLensModel::None
                           : p[10] != 0 || p[11] != 0                     ? TLensModel::K2
                                                                          : TLensModel::K1;
  const std::vector<int> all = AllHoles(problem);
  const std::vector<cv::Point2d> pinholeB = PinholeB(problem, p, all);
  const TResiduals current = Evaluate(problem, p, all, pinholeB, false);
  TMappingLinearisation linearised;
  linearised.residuals = current.holes;
  linearised.jacobian = Jacobian(problem, p, model, all, pinholeB, current, false);
  linearised.weights = RobustWeights(current);
  return linearised;
}
