#include "align/hole_near.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "align/hole_finder.h"

namespace {

// The finder takes holes up to a small share of the picture it is given across, and
// judges each against a neighbourhood a larger share wide: a patch this wide finds a pad's
// drill of 60 pixels across (1.6 mm on a 12-megapixel photo of a 100 mm board) with the
// board around it. Near the photo's edges it is moved inwards rather than cut.
constexpr int kPatchSide = 1024;

}  // namespace

std::optional<cv::Point2d> HoleCentreNear(const cv::Mat& picture, cv::Point2d at, double reach) {
  const auto start = [](double centre, int size) {
    return std::clamp(static_cast<int>(std::lround(centre)) - kPatchSide / 2, 0, std::max(0, size - kPatchSide));
  };
  const cv::Rect patch = cv::Rect(start(at.x, picture.cols), start(at.y, picture.rows), kPatchSide, kPatchSide) &
                         cv::Rect(0, 0, picture.cols, picture.rows);
  if (patch.empty()) return std::nullopt;
  cv::Mat grey;
  if (picture.channels() == 1) {
    grey = picture(patch);
  } else {
    cv::cvtColor(picture(patch), grey, picture.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
  }
  std::optional<cv::Point2d> nearest;
  double nearestDistance = reach;
  for (const TFoundHole& hole : FindHoles(grey)) {
    const cv::Point2d centre = hole.centre + cv::Point2d(patch.x, patch.y);
    const double distance = cv::norm(centre - at);
    if (distance <= nearestDistance) {
      nearest = centre;
      nearestDistance = distance;
    }
  }
  return nearest;
}
