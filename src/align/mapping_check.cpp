#include "align/mapping_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <opencv2/flann.hpp>
#include <opencv2/imgproc.hpp>

#include "align/median.h"

namespace {

// Two holes are one when B's, carried into A, overlaps A's: within a hole's diameter,
// and never closer than this many pixels (a via of a few pixels still pairs past the
// blur of its edge).
constexpr double kLeastReach = 4.0;
// Four pairs of holes fit any projective mapping exactly.
constexpr size_t kFitAnyWay = 4;
// Paired holes are of about one size, once B's is scaled onto A.
constexpr double kSizeRatio = 1.6;
// Right mappings pair more than about half the holes the fewer-holed face shows inside
// the other's photo, wrong ones (a shifted row of holes, a turned grid) a third or less.
constexpr double kMinShare = 0.4;
// B's silhouette lies on A's when this share of its points lie within this many traced
// pixels of A's: a shadow or a glare may bend a stretch of either.
constexpr double kOutlineTracedPixels = 3.0;
constexpr double kMinOutlineAgreement = 0.75;
constexpr size_t kOutlineSamples = 256;

bool Inside(cv::Point2d p, cv::Size size) { return p.x >= 0 && p.y >= 0 && p.x < size.width && p.y < size.height; }

// The index of the nearest of `points` to each of `queries`, exactly.
std::vector<int> Nearest(const std::vector<cv::Point2d>& points, const std::vector<cv::Point2d>& queries) {
  std::vector<int> nearest(queries.size(), -1);
  if (points.empty() || queries.empty()) return nearest;
  cv::Mat data(int(points.size()), 2, CV_32F);
  for (size_t i = 0; i < points.size(); ++i) {
    data.at<float>(int(i), 0) = float(points[i].x);
    data.at<float>(int(i), 1) = float(points[i].y);
  }
  cv::flann::Index index(data, cv::flann::KDTreeIndexParams(1));
  std::vector<float> query(2), distance(1);
  std::vector<int> found(1);
  for (size_t j = 0; j < queries.size(); ++j) {
    if (!std::isfinite(queries[j].x) || !std::isfinite(queries[j].y)) continue;
    query = {float(queries[j].x), float(queries[j].y)};
    index.knnSearch(query, found, distance, 1, cv::flann::SearchParams(cvflann::FLANN_CHECKS_UNLIMITED));
    nearest[j] = found[0];
  }
  return nearest;
}

// The share of B's silhouette that the mapping lays on A's.
double OutlineAgreement(const TBoardOutline& a, const TBoardOutline& b, const cv::Matx33d& bToA) {
  std::vector<cv::Point2f> contourA(a.silhouette.begin(), a.silhouette.end());
  // How coarsely each was traced, in A's pixels: B's traced pixel carried into A.
  const cv::Point2d middle = b.silhouette[b.silhouette.size() / 2];
  const double bPixelInA = cv::norm(MapPoint(bToA, middle + cv::Point2d(b.tracedPixel, 0)) - MapPoint(bToA, middle));
  const double tolerance = kOutlineTracedPixels * std::max(a.tracedPixel, bPixelInA);
  // Points spread evenly round B's silhouette say as much as all of them, for far less.
  const size_t stride = std::max<size_t>(1, b.silhouette.size() / kOutlineSamples);
  size_t on = 0, tried = 0;
  for (size_t k = 0; k < b.silhouette.size(); k += stride, ++tried) {
    const cv::Point2d inA = MapPoint(bToA, b.silhouette[k]);
    if (std::isfinite(inA.x) && std::isfinite(inA.y) &&
        std::abs(cv::pointPolygonTest(contourA, cv::Point2f(inA), true)) <= tolerance) {
      ++on;
    }
  }
  return double(on) / double(tried);
}

std::string Percent(double share) { return std::to_string(int(std::lround(share * 100))) + "%"; }

}  // namespace

TMappingEvidence GatherEvidence(const TFaceEvidence& a, const TFaceEvidence& b, const cv::Matx33d& bToA) {
  TMappingEvidence evidence;
  const cv::Matx33d aToB = bToA.inv();
  std::vector<cv::Point2d> inA, bInA;
  size_t aInsideB = 0, bInsideA = 0;
  for (const TFoundHole& hole : a.holes) {
    inA.push_back(hole.centre);
    aInsideB += Inside(MapPoint(aToB, hole.centre), b.size);
  }
  for (const TFoundHole& hole : b.holes) {
    bInA.push_back(MapPoint(bToA, hole.centre));
    bInsideA += Inside(bInA.back(), a.size);
  }
  const std::vector<int> nearestToB = Nearest(inA, bInA), nearestToA = Nearest(bInA, inA);
  std::vector<double> residuals;
  for (size_t j = 0; j < b.holes.size(); ++j) {
    const int i = nearestToB[j];
    if (i < 0 || nearestToA[size_t(i)] != int(j)) continue;
    const double residual = cv::norm(inA[size_t(i)] - bInA[j]);
    if (residual > std::max(kLeastReach, 2 * a.holes[size_t(i)].majorRadius)) continue;
    // A hole hidden on one face leaves its partner nearest to whatever dark blob lies
    // beside it (a component's body, a pad): of another size, it is no partner.
    const double ratio = a.holes[size_t(i)].majorRadius / (b.holes[j].majorRadius * LocalScale(bToA, b.holes[j].centre));
    if (ratio > kSizeRatio || ratio < 1 / kSizeRatio) continue;
    evidence.pairs.push_back({i, int(j), residual});
    residuals.push_back(residual);
    evidence.worst = std::max(evidence.worst, residual);
  }
  evidence.median = Median(residuals);
  evidence.comparable = std::min(aInsideB, bInsideA);
  evidence.share = evidence.comparable ? double(evidence.pairs.size()) / double(evidence.comparable) : 0;
  if (a.outline && b.outline && !a.outline->silhouette.empty() && !b.outline->silhouette.empty()) {
    evidence.outlineAgreement = OutlineAgreement(*a.outline, *b.outline, bToA);
  }
  return evidence;
}

bool OnlyLensDoubts(const TMappingEvidence& evidence) {
  TMappingEvidence straight = evidence;
  straight.median = 0;
  if (straight.outlineAgreement) straight.outlineAgreement = 1;
  return !Doubt(evidence).empty() && Doubt(straight).empty();
}

std::string Doubt(const TMappingEvidence& evidence) {
  const std::string retry = "put the handles roughly on the same four features of each face and align again";
  const size_t shared = evidence.pairs.size();
  if (shared <= kFitAnyWay) {
    return "only " + std::to_string(shared) +
           " holes line up on both faces, which fit any way of lining them up: put the handles by hand";
  }
  if (shared < kMinSharedHoles) {
    return "the faces share too few holes (" + std::to_string(shared) + "; at least " +
           std::to_string(kMinSharedHoles) + " are needed)";
  }
  if (evidence.share < kMinShare) {
    return "only " + std::to_string(shared) + " of " + std::to_string(evidence.comparable) +
           " holes land on holes of the other face; " + retry;
  }
  if (evidence.outlineAgreement && *evidence.outlineAgreement < kMinOutlineAgreement) {
    return "the holes agree but B's outline does not land on A's (" + Percent(*evidence.outlineAgreement) +
           " of it does); " + retry;
  }
  if (shared < kHolesThatProve && !evidence.outlineAgreement) {
    return "only " + std::to_string(shared) + " shared holes and no whole outline to confirm them; " + retry;
  }
  if (evidence.median > kMaxMedianResidual) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "the holes still lie %.1f px apart (median) at the best fit: a strong lens or a bent board?",
                  evidence.median);
    return text;
  }
  return {};
}
