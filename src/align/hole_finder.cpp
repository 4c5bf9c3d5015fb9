#include "align/hole_finder.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace {

// A hole is darker than the mean of its neighbourhood by this fraction of that mean (a
// tented via under solder mask still is, faintly), and by at least kMinDarkening levels
// so that sensor noise never passes.
constexpr double kRelativeDarkening = 0.25;
constexpr int kMinDarkening = 12;
// The neighbourhood spans this share of the photo's shorter side: twice the largest
// hole taken, so that even its middle is darker than its surroundings.
constexpr double kNeighbourhoodShare = 0.13;
// A blob is taken for a hole when it is an ellipse: filled (its area matches the ellipse
// of its second moments), not too elongated (a disc seen at up to about 50 degrees),
// and between a via at half resolution and a mounting hole filling the frame.
constexpr double kMinRadius = 1.0;
constexpr double kMaxRadiusShare = 0.03;
constexpr double kMinAxisRatio = 0.6;
constexpr double kMinFill = 0.8;
constexpr double kMaxFill = 1.2;
// An ellipse covers pi/4 of the smallest rectangle around it, a square all of it; blobs
// of a few pixels are too coarse to tell, and are judged by their moments alone.
constexpr double kMaxRectangleShare = 0.9;
constexpr double kMinRadiusForShape = 5.0;
// The edge of a hole is blurred over a pixel or two: the centre weighs every pixel
// within this many pixels outside the ellipse by how dark it is.
constexpr double kEdgeMargin = 2.0;
constexpr double kBackgroundMargin = 3.5;
constexpr int kMinContrast = 15;

struct TBlob {
  cv::Point2d centre;
  cv::Matx22d inverseShape;  // (p - c)^T S^-1 (p - c) = 1 on the ellipse
  double major = 0;
  double minor = 0;
  cv::Rect box;
};

// The ellipse of the blob's second moments, or false when the blob is no filled,
// roundish ellipse.
bool BlobEllipse(const cv::Mat& labels, int label, const cv::Rect& box, double area, double maxRadius,
                 TBlob& blob) {
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int y = box.y; y < box.y + box.height; ++y) {
    const int* row = labels.ptr<int>(y);
    for (int x = box.x; x < box.x + box.width; ++x) {
      if (row[x] != label) continue;
      sx += x;
      sy += y;
      sxx += double(x) * x;
      syy += double(y) * y;
      sxy += double(x) * y;
    }
  }
  const double cx = sx / area, cy = sy / area;
  // A pixel is a unit square: its own spread adds 1/12 to each axis.
  const double vxx = sxx / area - cx * cx + 1.0 / 12;
  const double vyy = syy / area - cy * cy + 1.0 / 12;
  const double vxy = sxy / area - cx * cy;
  const double mean = (vxx + vyy) / 2;
  const double spread = std::sqrt(std::max(0.0, (vxx - vyy) * (vxx - vyy) / 4 + vxy * vxy));
  const double l1 = mean + spread, l2 = mean - spread;
  if (l2 <= 0) return false;
  // A filled ellipse with semi-axes a, b has variances a^2 / 4 and b^2 / 4.
  blob.major = 2 * std::sqrt(l1);
  blob.minor = 2 * std::sqrt(l2);
  if (blob.minor < kMinRadius || blob.major > maxRadius) return false;
  if (blob.minor / blob.major < kMinAxisRatio) return false;
  const double fill = area / (CV_PI * blob.major * blob.minor);
  if (fill < kMinFill || fill > kMaxFill) return false;
  blob.centre = {cx, cy};
  const double det = (vxx * vyy - vxy * vxy) * 16;
  blob.inverseShape = cv::Matx22d(4 * vyy, -4 * vxy, -4 * vxy, 4 * vxx) * (1.0 / det);
  blob.box = box;
  return true;
}

// False for a blob with the corners of a rectangle (a pad, a component's body).
bool HasNoCorners(const cv::Mat& labels, int label, const TBlob& blob) {
  if (blob.minor < kMinRadiusForShape) return true;
  const cv::Mat mask = labels(blob.box) == label;
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  if (contours.empty()) return false;
  const auto& outline = *std::max_element(contours.begin(), contours.end(),
                                          [](const auto& x, const auto& y) { return x.size() < y.size(); });
  const cv::Size2f frame = cv::minAreaRect(outline).size;
  return cv::contourArea(outline) <= kMaxRectangleShare * frame.width * frame.height;
}

// How far out a point lies in units of the ellipse: 1 on its edge.
double EllipseRadius(const TBlob& blob, cv::Point2d centre, double x, double y) {
  const cv::Vec2d d(x - centre.x, y - centre.y);
  return std::sqrt((d.t() * blob.inverseShape * d)(0));
}

// Refines the centre from the grey levels: each pixel near the ellipse counts by the
// share of it the dark hole covers, judged between the hole's own darkness and the
// surroundings just outside, so a pixel the edge cuts in half counts half. Pixels of
// other blobs are left out. False when the blob is not clearly darker than its
// surroundings.
bool RefineCentre(const cv::Mat& grey, const cv::Mat& labels, int label, TBlob& blob) {
  const double scaleOut = 1 + kBackgroundMargin / blob.minor;
  const double scaleEdge = 1 + kEdgeMargin / blob.minor;
  const int reach = int(std::ceil(blob.major * scaleOut)) + 1;
  const cv::Rect window =
      cv::Rect(int(blob.centre.x) - reach, int(blob.centre.y) - reach, 2 * reach + 1, 2 * reach + 1) &
      cv::Rect(0, 0, grey.cols, grey.rows);
  std::vector<uint8_t> inside, around;
  for (int y = window.y; y < window.y + window.height; ++y) {
    const uint8_t* g = grey.ptr<uint8_t>(y);
    const int* l = labels.ptr<int>(y);
    for (int x = window.x; x < window.x + window.width; ++x) {
      const double r = EllipseRadius(blob, blob.centre, x, y);
      if (l[x] == label) {
        inside.push_back(g[x]);
      } else if (l[x] == 0 && r > scaleEdge && r <= scaleOut) {
        around.push_back(g[x]);
      }
    }
  }
  if (inside.empty() || around.size() < 4) return false;
  // The darkest fifth of the hole, and the middle of the ring around it.
  std::nth_element(inside.begin(), inside.begin() + inside.size() / 5, inside.end());
  std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
  const double dark = inside[inside.size() / 5];
  const double light = around[around.size() / 2];
  if (light - dark < kMinContrast) return false;

  cv::Point2d centre = blob.centre;
  for (int pass = 0; pass < 2; ++pass) {
    double sw = 0, swx = 0, swy = 0;
    for (int y = window.y; y < window.y + window.height; ++y) {
      const uint8_t* g = grey.ptr<uint8_t>(y);
      const int* l = labels.ptr<int>(y);
      for (int x = window.x; x < window.x + window.width; ++x) {
        if (l[x] != label && l[x] != 0) continue;
        if (EllipseRadius(blob, centre, x, y) > scaleEdge) continue;
        const double w = std::clamp((light - g[x]) / (light - dark), 0.0, 1.0);
        sw += w;
        swx += w * x;
        swy += w * y;
      }
    }
    if (sw <= 0) return false;
    centre = {swx / sw, swy / sw};
  }
  blob.centre = centre;
  return true;
}

}  // namespace

std::vector<TFoundHole> FindHoles(const cv::Mat& grey) {
  CV_Assert(grey.type() == CV_8UC1);
  std::vector<TFoundHole> holes;
  if (grey.empty()) return holes;
  const int shorter = std::min(grey.cols, grey.rows);
  const int side = std::max(15, int(shorter * kNeighbourhoodShare) | 1);
  cv::Mat mean;
  cv::boxFilter(grey, mean, CV_32F, cv::Size(side, side), cv::Point(-1, -1), true, cv::BORDER_REFLECT);

  cv::Mat dark(grey.size(), CV_8U);
  for (int y = 0; y < grey.rows; ++y) {
    const uint8_t* g = grey.ptr<uint8_t>(y);
    const float* m = mean.ptr<float>(y);
    uint8_t* d = dark.ptr<uint8_t>(y);
    for (int x = 0; x < grey.cols; ++x) {
      const float darkening = std::max<float>(kMinDarkening, m[x] * float(kRelativeDarkening));
      d[x] = g[x] < m[x] - darkening ? 255 : 0;
    }
  }
  mean.release();

  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(dark, labels, stats, centroids, 8, CV_32S);
  dark.release();
  const double maxRadius = std::max(3.0, shorter * kMaxRadiusShare);
  const double maxArea = CV_PI * maxRadius * maxRadius * kMaxFill;
  for (int label = 1; label < count; ++label) {
    const int* s = stats.ptr<int>(label);
    const double area = s[cv::CC_STAT_AREA];
    if (area < 3 || area > maxArea) continue;
    const cv::Rect box(s[cv::CC_STAT_LEFT], s[cv::CC_STAT_TOP], s[cv::CC_STAT_WIDTH], s[cv::CC_STAT_HEIGHT]);
    // A blob cut by the photo's edge has no trustworthy centre.
    if (box.x == 0 || box.y == 0 || box.x + box.width == grey.cols || box.y + box.height == grey.rows) continue;
    TBlob blob;
    if (!BlobEllipse(labels, label, box, area, maxRadius, blob) || !HasNoCorners(labels, label, blob)) continue;
    if (!RefineCentre(grey, labels, label, blob)) continue;
    holes.push_back({blob.centre, blob.major, blob.minor});
  }
  return holes;
}
