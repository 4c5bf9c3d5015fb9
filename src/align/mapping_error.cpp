#include "align/mapping_error.h"

#include <algorithm>
#include <cmath>

#include <opencv2/flann.hpp>

#include "align/lens_fit.h"
#include "align/median.h"

namespace {

// The mapping's error near a hole is told by the residuals of this many holes nearest to
// it (itself included): enough that one hole's noise says little, few enough to follow a
// lens's bend towards the photo's corners.
constexpr int kNeighbours = 12;
// What they agree on counts as the mapping's only where it stands out of what their noise
// alone would give this many times over (in squared pixels): over hundreds of holes, some
// neighbourhoods' noise happens to agree.
constexpr double kChanceAgreement = 6.0;
// A hole that alone holds some of the mapping leaves little of its noise in its residual:
// its noise is scaled back up by its share of the residual, taken as no less than this.
constexpr double kLeastFreedom = 0.1;

// The `count` holes nearest to each hole in A, itself first.
std::vector<std::vector<int>> NearestHoles(const std::vector<TMatchedHole>& holes, int count) {
  cv::Mat points(int(holes.size()), 2, CV_32F);
  for (size_t i = 0; i < holes.size(); ++i) {
    points.at<float>(int(i), 0) = float(holes[i].inA.x);
    points.at<float>(int(i), 1) = float(holes[i].inA.y);
  }
  cv::flann::Index index(points, cv::flann::KDTreeIndexParams(1));
  std::vector<std::vector<int>> nearest(holes.size());
  std::vector<float> distances(static_cast<size_t>(count));
  for (size_t i = 0; i < holes.size(); ++i) {
    nearest[i].resize(size_t(count));
    index.knnSearch(points.row(int(i)), nearest[i], distances, count, cv::flann::SearchParams(cvflann::FLANN_CHECKS_UNLIMITED));
  }
  return nearest;
}

// How much each of a hole's neighbours (itself first) counts in what they agree on at
// the hole: a plane through their residuals, so that at the edge of the holes, where a
// mapping's error grows outwards, it is not taken for the smaller error further in.
std::vector<double> SlopeFollowingWeights(const std::vector<TMatchedHole>& holes, const std::vector<int>& neighbours) {
  const TAlignPoint& at = holes[size_t(neighbours.front())].inA;
  double reach = 0;
  for (int j : neighbours) reach = std::max(reach, std::hypot(holes[size_t(j)].inA.x - at.x, holes[size_t(j)].inA.y - at.y));
  cv::Mat design(int(neighbours.size()), 3, CV_64F);
  for (size_t k = 0; k < neighbours.size(); ++k) {
    const TAlignPoint& p = holes[size_t(neighbours[k])].inA;
    design.at<double>(int(k), 0) = 1;
    design.at<double>(int(k), 1) = reach > 0 ? (p.x - at.x) / reach : 0;
    design.at<double>(int(k), 2) = reach > 0 ? (p.y - at.y) / reach : 0;
  }
  // The plane's height at the hole, as weights on the residuals: the first row of the
  // least-squares solution (a pseudo-inverse, for neighbours in a row).
  const cv::Mat solution = (design.t() * design).inv(cv::DECOMP_SVD) * design.t();
  return std::vector<double>(solution.ptr<double>(0), solution.ptr<double>(0) + neighbours.size());
}

// The squared length of the part of each hole's residual that its neighbours share,
// beyond what their noise explains; `noise` receives what is left of each residual.
std::vector<double> CoherentError(const std::vector<TMatchedHole>& holes, const std::vector<double>& residuals,
                                  std::vector<cv::Vec2d>& noise) {
  const int count = std::min<int>(kNeighbours, int(holes.size()));
  const std::vector<std::vector<int>> nearest = NearestHoles(holes, count);
  std::vector<std::vector<double>> weights(holes.size());
  std::vector<cv::Vec2d> shared(holes.size());
  for (size_t i = 0; i < holes.size(); ++i) {
    weights[i] = SlopeFollowingWeights(holes, nearest[i]);
    for (int k = 0; k < count; ++k) {
      const size_t j = size_t(nearest[i][size_t(k)]);
      shared[i] += weights[i][size_t(k)] * cv::Vec2d(residuals[2 * j], residuals[2 * j + 1]);
    }
  }
  noise.resize(holes.size());
  for (size_t i = 0; i < holes.size(); ++i) {
    noise[i] = cv::Vec2d(residuals[2 * i], residuals[2 * i + 1]) - shared[i];
  }
  std::vector<double> coherent(holes.size());
  for (size_t i = 0; i < holes.size(); ++i) {
    double chance = 0;
    for (int k = 0; k < count; ++k) {
      const cv::Vec2d& own = noise[size_t(nearest[i][size_t(k)])];
      chance += weights[i][size_t(k)] * weights[i][size_t(k)] * own.dot(own);
    }
    coherent[i] = std::max(0.0, shared[i].dot(shared[i]) - kChanceAgreement * chance);
  }
  return coherent;
}

// The squared error the holes' noise leaves in the fitted mapping at each hole: the terms'
// covariance from the noise each hole shows (each hole's own, so that a few badly centred
// holes count as they are), carried to the hole.
std::vector<double> FittedNoise(const TMappingLinearisation& linearised, const std::vector<cv::Vec2d>& noise) {
  const cv::Mat& jacobian = linearised.jacobian;
  const int terms = jacobian.cols;
  cv::Mat normal = cv::Mat::zeros(terms, terms, CV_64F);
  for (size_t j = 0; j < noise.size(); ++j) {
    const cv::Mat rows = jacobian.rowRange(2 * int(j), 2 * int(j) + 2);
    normal += linearised.weights[j] * rows.t() * rows;
  }
  const cv::Mat inverse = normal.inv(cv::DECOMP_SVD);
  cv::Mat spread = cv::Mat::zeros(terms, terms, CV_64F);
  for (size_t j = 0; j < noise.size(); ++j) {
    const cv::Mat rows = jacobian.rowRange(2 * int(j), 2 * int(j) + 2);
    // The fit follows a hole's own noise by its leverage; what its residual shows of the
    // noise is the rest, so the noise is scaled back up by that share (symmetric, 2 x 2).
    const cv::Matx22d leverage(cv::Mat(linearised.weights[j] * rows * inverse * rows.t()));
    const cv::Matx22d freedom = cv::Matx22d::eye() - leverage;
    cv::Matx21d values;
    cv::Matx22d vectors;
    cv::eigen(freedom, values, vectors);
    cv::Matx22d unshrink = cv::Matx22d::zeros();
    for (int k = 0; k < 2; ++k) {
      const cv::Matx21d v(vectors(k, 0), vectors(k, 1));
      unshrink += (1 / std::sqrt(std::max(kLeastFreedom, values(k)))) * v * v.t();
    }
    const cv::Matx21d own = unshrink * cv::Matx21d(noise[j][0], noise[j][1]);
    const cv::Mat pull = linearised.weights[j] * rows.t() * cv::Mat(own);
    spread += pull * pull.t();
  }
  const cv::Mat covariance = inverse * spread * inverse;
  std::vector<double> squared(noise.size());
  for (size_t i = 0; i < noise.size(); ++i) {
    const cv::Mat rows = jacobian.rowRange(2 * int(i), 2 * int(i) + 2);
    squared[i] = cv::trace(rows * covariance * rows.t())[0];
  }
  return squared;
}

}  // namespace

TMappingError EstimateMappingError(const TAlignResult& result, int widthA, int heightA, int widthB, int heightB) {
  if (result.holes.empty()) return {};
  const TMappingLinearisation linearised = LineariseMapping(result, widthA, heightA, widthB, heightB);
  std::vector<cv::Vec2d> noise;
  const std::vector<double> coherent = CoherentError(result.holes, linearised.residuals, noise);
  const std::vector<double> fitted = FittedNoise(linearised, noise);
  std::vector<double> errors(result.holes.size());
  for (size_t i = 0; i < errors.size(); ++i) errors[i] = std::sqrt(coherent[i] + fitted[i]);
  return {Median(errors), *std::max_element(errors.begin(), errors.end())};
}
