#include "align/board_outline.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace {

// The outline is looked for on a copy about this wide: corners a few photo pixels off
// do not matter, since the holes decide the mapping.
constexpr int kWorkingSide = 800;
// Pads, legend and copper interrupt the board's colour; closing over this share of the
// working size joins them up.
constexpr double kClosingShare = 0.02;
// Sides are fitted to the outline's points away from the corners.
constexpr double kCornerShare = 0.15;

// The line through a side, as a point and a unit direction.
struct TLine {
  cv::Point2d point;
  cv::Point2d direction;
};

bool Intersect(const TLine& a, const TLine& b, cv::Point2d& at) {
  const double cross = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
  if (std::abs(cross) < 1e-6) return false;
  const cv::Point2d d = b.point - a.point;
  const double t = (d.x * b.direction.y - d.y * b.direction.x) / cross;
  at = a.point + t * a.direction;
  return true;
}

double DistanceToSegment(cv::Point2d p, cv::Point2d a, cv::Point2d b, double& along) {
  const cv::Point2d ab = b - a;
  along = std::clamp((p - a).dot(ab) / ab.dot(ab), 0.0, 1.0);
  return cv::norm(p - (a + along * ab));
}

}  // namespace

std::optional<std::array<cv::Point2d, 4>> FindBoardOutline(const cv::Mat& rgb, const std::vector<TFoundHole>& holes) {
  if (holes.size() < 3 || rgb.empty()) return std::nullopt;
  const double scale = std::min(1.0, double(kWorkingSide) / std::max(rgb.cols, rgb.rows));
  cv::Mat small;
  cv::resize(rgb, small, cv::Size(), scale, scale, cv::INTER_AREA);
  // Colours are compared as RGB: OpenCV's Lab conversion keeps tables for the life of
  // the process, and board and table differ plainly enough in RGB.
  if (small.channels() == 4) cv::cvtColor(small, small, cv::COLOR_RGBA2RGB);

  // The board's colour: the middle colour inside the hull of its holes.
  std::vector<cv::Point> holePoints;
  for (const TFoundHole& hole : holes) holePoints.emplace_back(cv::Point(hole.centre * scale));
  std::vector<cv::Point> holeHull;
  cv::convexHull(holePoints, holeHull);
  cv::Mat hullMask = cv::Mat::zeros(small.size(), CV_8U);
  cv::fillConvexPoly(hullMask, holeHull, 255);
  std::array<std::vector<uint8_t>, 3> channels;
  for (int y = 0; y < small.rows; ++y) {
    for (int x = 0; x < small.cols; ++x) {
      if (!hullMask.at<uint8_t>(y, x)) continue;
      const cv::Vec3b v = small.at<cv::Vec3b>(y, x);
      for (int c = 0; c < 3; ++c) channels[c].push_back(v[c]);
    }
  }
  if (channels[0].size() < 16) return std::nullopt;
  cv::Vec3d board;
  for (int c = 0; c < 3; ++c) {
    auto middle = channels[c].begin() + channels[c].size() / 2;
    std::nth_element(channels[c].begin(), middle, channels[c].end());
    board[c] = *middle;
  }

  // Distance from the board's colour, split where it best separates board from rest.
  cv::Mat distance(small.size(), CV_8U);
  for (int y = 0; y < small.rows; ++y) {
    for (int x = 0; x < small.cols; ++x) {
      const cv::Vec3b v = small.at<cv::Vec3b>(y, x);
      const double d = cv::norm(cv::Vec3d(v[0], v[1], v[2]) - board);
      distance.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>(d * 2);
    }
  }
  // The split is chosen around the holes, where board and surroundings are in balance
  // however small the board is in the frame.
  const cv::Rect around = cv::boundingRect(holeHull);
  const int growX = around.width * 2 / 5 + 2, growY = around.height * 2 / 5 + 2;
  const cv::Rect balanced =
      cv::Rect(around.x - growX, around.y - growY, around.width + 2 * growX, around.height + 2 * growY) &
      cv::Rect(0, 0, distance.cols, distance.rows);
  cv::Mat unused;
  const double split = cv::threshold(distance(balanced), unused, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  cv::Mat boardMask;
  cv::threshold(distance, boardMask, split, 255, cv::THRESH_BINARY_INV);
  const int closing = std::max(3, int(kClosingShare * std::max(small.cols, small.rows)) | 1);
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(closing, closing));
  cv::morphologyEx(boardMask, boardMask, cv::MORPH_CLOSE, kernel);
  cv::morphologyEx(boardMask, boardMask, cv::MORPH_OPEN, kernel);

  // The region that holds the holes' middle.
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(boardMask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  cv::Moments hullMoments = cv::moments(holeHull);
  if (hullMoments.m00 <= 0) return std::nullopt;
  const cv::Point2f middle(float(hullMoments.m10 / hullMoments.m00), float(hullMoments.m01 / hullMoments.m00));
  const std::vector<cv::Point>* outline = nullptr;
  for (const auto& contour : contours) {
    if (cv::pointPolygonTest(contour, middle, false) >= 0) outline = &contour;
  }
  if (!outline) return std::nullopt;
  // A board cut by the photo's edge has no outline to trust.
  const cv::Rect bounds = cv::boundingRect(*outline);
  if (bounds.x <= 1 || bounds.y <= 1 || bounds.x + bounds.width >= small.cols - 1 ||
      bounds.y + bounds.height >= small.rows - 1) {
    return std::nullopt;
  }
  // Most holes must lie on it (a ring near the edge may bite a notch into the region,
  // which the hull mostly fills again).
  std::vector<cv::Point> hull;
  cv::convexHull(*outline, hull);
  int holesOn = 0;
  for (const cv::Point& p : holePoints) holesOn += cv::pointPolygonTest(hull, cv::Point2f(p), true) >= -closing;
  if (holesOn * 10 < int(holePoints.size()) * 8) return std::nullopt;

  const double perimeter = cv::arcLength(hull, true);
  std::vector<cv::Point> quad;
  for (double share = 0.01; share < 0.2; share *= 1.3) {
    cv::approxPolyDP(hull, quad, share * perimeter, true);
    if (quad.size() <= 4) break;
  }
  if (quad.size() != 4) return std::nullopt;

  // Each side fitted to the outline's points along it, clear of the corners.
  std::array<TLine, 4> sides;
  for (int i = 0; i < 4; ++i) {
    const cv::Point2d a = quad[i], b = quad[(i + 1) % 4];
    const double near = std::max(2.0, 0.02 * perimeter);
    std::vector<cv::Point2f> along;
    for (const cv::Point& p : *outline) {
      double t = 0;
      if (DistanceToSegment(p, a, b, t) <= near && t > kCornerShare && t < 1 - kCornerShare) along.emplace_back(p);
    }
    if (along.size() < 2) return std::nullopt;
    cv::Vec4f line;
    cv::fitLine(along, line, cv::DIST_HUBER, 0, 0.01, 0.01);
    sides[i] = {{line[2], line[3]}, {line[0], line[1]}};
  }
  std::array<cv::Point2d, 4> corners;
  for (int i = 0; i < 4; ++i) {
    cv::Point2d at;
    if (!Intersect(sides[(i + 3) % 4], sides[i], at)) return std::nullopt;
    // Pixel centres: position p in the small copy covers p + 0.5 scaled.
    corners[i] = (at + cv::Point2d(0.5, 0.5)) * (1 / scale) - cv::Point2d(0.5, 0.5);
  }
  return corners;
}
