#include "align/hole_matcher.h"

#include <algorithm>
#include <cmath>

#include <opencv2/calib3d.hpp>
#include <opencv2/flann.hpp>

#include "align/median.h"

namespace {

// Holes pair only with holes of about their size, once B's is scaled onto A.
constexpr double kSizeRatio = 1.6;
// The search ends at this tolerance; what is further apart is no shared hole, or the
// photos disagree beyond what a plane explains (lens distortion), which the final pass
// below still measures.
constexpr double kFinalTolerance = 4.0;
// After the last fit a pair is kept if it lies within this many median residuals (and
// always within a pixel): loose enough to keep and report a lens's smooth distortion,
// tight enough to drop a blob that only one face shows beside a real hole.
constexpr double kKeepMedians = 5.0;
constexpr double kKeepAlways = 1.0;

bool FitHomography(const std::vector<TFoundHole>& a, const std::vector<TFoundHole>& b,
                   const std::vector<THolePair>& pairs, int method, double threshold, cv::Matx33d& bToA) {
  if (pairs.size() < 4) return false;
  std::vector<cv::Point2d> from, to;
  for (const THolePair& pair : pairs) {
    from.push_back(b[pair.b].centre);
    to.push_back(a[pair.a].centre);
  }
  const cv::Mat h = cv::findHomography(from, to, method, threshold, cv::noArray(), 4000, 0.999);
  if (h.empty()) return false;
  bToA = cv::Matx33d(h.ptr<double>());
  return std::isfinite(bToA(2, 2)) && std::abs(bToA(2, 2)) > 1e-12;
}

}  // namespace

cv::Point2d MapPoint(const cv::Matx33d& h, cv::Point2d p) {
  const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1);
  return {q[0] / q[2], q[1] / q[2]};
}

double LocalScale(const cv::Matx33d& h, cv::Point2d p) {
  const cv::Point2d o = MapPoint(h, p), dx = MapPoint(h, p + cv::Point2d(1, 0)), dy = MapPoint(h, p + cv::Point2d(0, 1));
  const double det = (dx - o).x * (dy - o).y - (dx - o).y * (dy - o).x;
  return std::sqrt(std::abs(det));
}

std::vector<THolePair> PairHoles(const std::vector<TFoundHole>& a, const std::vector<TFoundHole>& b,
                                 const cv::Matx33d& bToA, double tolerance) {
  std::vector<THolePair> pairs;
  if (a.empty() || b.empty()) return pairs;
  cv::Mat points(int(a.size()), 2, CV_32F);
  for (size_t i = 0; i < a.size(); ++i) {
    points.at<float>(int(i), 0) = float(a[i].centre.x);
    points.at<float>(int(i), 1) = float(a[i].centre.y);
  }
  cv::flann::Index index(points, cv::flann::KDTreeIndexParams(1));
  constexpr int kNeighbours = 4;
  std::vector<int> best(a.size(), -1);
  std::vector<double> bestDistance(a.size(), 0);
  std::vector<float> query(2), distances(kNeighbours);
  std::vector<int> found(kNeighbours);
  for (size_t j = 0; j < b.size(); ++j) {
    const cv::Point2d p = MapPoint(bToA, b[j].centre);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    const double scale = LocalScale(bToA, b[j].centre);
    query[0] = float(p.x);
    query[1] = float(p.y);
    const int neighbours = std::min<int>(kNeighbours, int(a.size()));
    index.knnSearch(query, found, distances, neighbours, cv::flann::SearchParams(32));
    // The nearest of like size.
    for (int k = 0; k < neighbours; ++k) {
      const int i = found[k];
      if (i < 0) break;
      const double distance = std::hypot(a[i].centre.x - p.x, a[i].centre.y - p.y);
      if (distance > tolerance) break;
      const double ratio = a[i].majorRadius / (b[j].majorRadius * scale);
      if (ratio > kSizeRatio || ratio < 1 / kSizeRatio) continue;
      if (best[i] < 0 || distance < bestDistance[i]) {
        best[i] = int(j);
        bestDistance[i] = distance;
      }
      break;
    }
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (best[i] >= 0) pairs.push_back({int(i), best[i], bestDistance[i]});
  }
  return pairs;
}

THoleFit MeasureFit(const std::vector<TFoundHole>& a, const std::vector<TFoundHole>& b, const cv::Matx33d& bToA,
                    std::vector<THolePair> pairs) {
  THoleFit fit;
  fit.bToA = bToA;
  std::vector<double> residuals;
  for (THolePair& pair : pairs) {
    const cv::Point2d p = MapPoint(bToA, b[pair.b].centre);
    pair.residual = std::hypot(p.x - a[pair.a].centre.x, p.y - a[pair.a].centre.y);
    residuals.push_back(pair.residual);
    fit.worst = std::max(fit.worst, pair.residual);
  }
  fit.median = Median(residuals);
  fit.pairs = std::move(pairs);
  fit.found = !fit.pairs.empty();
  return fit;
}

THoleFit RefineOnHoles(const std::vector<TFoundHole>& a, const std::vector<TFoundHole>& b, const cv::Matx33d& start,
                       double tolerance) {
  cv::Matx33d bToA = start;
  // Coarse to fine: a consensus among the pairs at each tolerance, which need only be
  // right for most holes, gives a mapping good enough for half the tolerance.
  for (double reach = std::max(tolerance, kFinalTolerance);; reach = std::max(kFinalTolerance, reach / 2)) {
    const std::vector<THolePair> pairs = PairHoles(a, b, bToA, reach);
    if (!FitHomography(a, b, pairs, cv::RANSAC, std::max(1.5, reach / 4), bToA)) return {};
    if (reach <= kFinalTolerance) break;
  }
  // Least squares over the pairs that agree, then once more without the few that the
  // fit shows to be no pair at all.
  std::vector<THolePair> pairs = PairHoles(a, b, bToA, kFinalTolerance);
  for (int pass = 0; pass < 2; ++pass) {
    const THoleFit measured = MeasureFit(a, b, bToA, pairs);
    const double keep = std::max(kKeepAlways, kKeepMedians * measured.median);
    std::vector<THolePair> kept;
    for (const THolePair& pair : measured.pairs) {
      if (pair.residual <= keep) kept.push_back(pair);
    }
    if (!FitHomography(a, b, kept, 0, 0, bToA)) return {};
    pairs = PairHoles(a, b, bToA, kFinalTolerance);
  }
  THoleFit fit = MeasureFit(a, b, bToA, pairs);
  const double keep = std::max(kKeepAlways, kKeepMedians * fit.median);
  std::erase_if(fit.pairs, [keep](const THolePair& pair) { return pair.residual > keep; });
  return MeasureFit(a, b, bToA, fit.pairs);
}
