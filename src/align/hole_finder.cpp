#include "align/hole_finder.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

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
// A photo whose shorter side has this many pixels or more is searched for its larger
// holes on a copy halved each way, and each one found is centred on the photo itself:
// a quarter of the pixels to label, and holes from about 4 px across still show on the
// copy (smaller vias are looked for on the photo, see below).
constexpr int kReduceFrom = 2400;
// The photo is read a band of this many rows at a time, so that no copy of it at full
// resolution is ever held; the reduced copy is searched a band of kReducedBandRows at a
// time, so that its labels take little memory either.
constexpr int kBandRows = 128;
constexpr int kReducedBandRows = 256;
// A via of a few pixels in a bright copper ring is dark against its ring, not against the
// board around: each pixel is also judged against a neighbourhood this wide, the via and
// its ring.
// Blurred over a pixel or more, such a via darkens its middle by less than a large hole:
// a smaller share counts.
constexpr int kViaNeighbourhood = 9;
constexpr double kViaRelativeDarkening = 0.15;
// A blob is taken for a hole when it is an ellipse: filled (its area matches the ellipse
// of its second moments), not too elongated (a disc seen at up to about 50 degrees),
// and between a via at half resolution and a mounting hole filling the frame.
constexpr double kMinRadius = 1.0;
constexpr int kLeastHoleArea = 3;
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
// A blob whose part darker than half-way between hole and surroundings covers less than
// this share of it has taken in some of the surface.
constexpr double kJoinedCoreShare = 0.65;

// A blob of fewer pixels than this, dark against its own few pixels' neighbourhood, may
// be a via of a few pixels, too coarse for its outline to say much: its grey levels
// decide. Fewer than kLeastBlobArea is noise.
constexpr double kSmallBlobArea = 12;
constexpr double kLeastBlobArea = 2;
// Such a via is enclosed: along every one of kEnclosingRays directions, something at
// least kMinContrast brighter than its middle lies between these distances from it (its
// copper ring, or the board round a bare drill). A gap between two tracks, or the dark
// side of an edge, is open along some direction.
constexpr int kEnclosingRays = 16;
constexpr double kEnclosedFrom = 2.0;
constexpr double kEnclosedTo = 5.0;
// And its middle is darker than the board's surface beyond what encloses it (read up to
// kSurfaceTo from it): the counter of a printed "0" or "8" is enclosed as well, but shows
// the board's own colour.
// A blurred via of 2.5 px in a dim corner is only a little darker than the surface.
constexpr double kSurfaceTo = 9.0;
constexpr double kMinSurfaceDarkening = 6;
// Its centre weighs the pixels this close to the blob's by how dark they are.
constexpr double kSmallHoleReach = 2.0;
// A band of the photo is padded by this many rows either side for the vias in its core:
// their test reads kSurfaceTo pixels round them.
constexpr int kViaOverlap = int(kSurfaceTo) + 3;

struct TBlob {
  cv::Point2d centre;
  cv::Matx22d inverseShape;  // (p - c)^T S^-1 (p - c) = 1 on the ellipse
  double major = 0;
  double minor = 0;
  cv::Rect box;
};

// Sums over a set of pixels, for the ellipse of their second moments.
struct TMoments {
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;

  void Add(int x, int y) {
    n += 1;
    sx += x;
    sy += y;
    sxx += double(x) * x;
    syy += double(y) * y;
    sxy += double(x) * y;
  }
};

// The filled ellipse with the pixels' second moments, into `blob`'s centre, axes and shape;
// false when they lie on a line.
bool EllipseOf(const TMoments& m, TBlob& blob) {
  const double cx = m.sx / m.n, cy = m.sy / m.n;
  // A pixel is a unit square: its own spread adds 1/12 to each axis.
  const double vxx = m.sxx / m.n - cx * cx + 1.0 / 12;
  const double vyy = m.syy / m.n - cy * cy + 1.0 / 12;
  const double vxy = m.sxy / m.n - cx * cy;
  const double mean = (vxx + vyy) / 2;
  const double spread = std::sqrt(std::max(0.0, (vxx - vyy) * (vxx - vyy) / 4 + vxy * vxy));
  const double l1 = mean + spread, l2 = mean - spread;
  if (l2 <= 0) return false;
  // A filled ellipse with semi-axes a, b has variances a^2 / 4 and b^2 / 4.
  blob.major = 2 * std::sqrt(l1);
  blob.minor = 2 * std::sqrt(l2);
  blob.centre = {cx, cy};
  const double det = (vxx * vyy - vxy * vxy) * 16;
  blob.inverseShape = cv::Matx22d(4 * vyy, -4 * vxy, -4 * vxy, 4 * vxx) * (1.0 / det);
  return true;
}

// The ellipse of the blob's second moments, or false when the blob is no filled,
// roundish ellipse.
bool BlobEllipse(const cv::Mat& labels, int label, const cv::Rect& box, double area, double minRadius, double maxRadius,
                 TBlob& blob) {
  TMoments moments;
  for (int y = box.y; y < box.y + box.height; ++y) {
    const int* row = labels.ptr<int>(y);
    for (int x = box.x; x < box.x + box.width; ++x) {
      if (row[x] == label) moments.Add(x, y);
    }
  }
  if (!EllipseOf(moments, blob)) return false;
  if (blob.minor < minRadius || blob.major > maxRadius) return false;
  if (blob.minor / blob.major < kMinAxisRatio) return false;
  const double fill = area / (CV_PI * blob.major * blob.minor);
  if (fill < kMinFill || fill > kMaxFill) return false;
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

// The grey level of what surrounds a hole, seen from its centre in each of kBearings
// directions: the middle of the ring's pixels within kBearingSpread of that direction. A
// hole between white legend and dark mask has both around it, and a mask pixel judged
// against the legend would count as partly hole.
constexpr int kBearings = 64;
constexpr double kBearingSpread = CV_PI / 4;

int BearingOf(cv::Point2d offset) {
  const double turn = std::atan2(offset.y, offset.x) / (2 * CV_PI) + 1;
  return int(std::floor(turn * kBearings + 0.5)) % kBearings;
}

struct TRingPixel {
  int bearing = 0;
  uint8_t grey = 0;
};

// Empty when some direction has too few pixels of the ring to say (other blobs cover it).
std::vector<double> SurroundByBearing(const std::vector<TRingPixel>& ring) {
  const int spread = int(std::lround(kBearingSpread / (2 * CV_PI) * kBearings));
  std::vector<std::vector<uint8_t>> byBearing(kBearings);
  for (const TRingPixel& pixel : ring) byBearing[size_t(pixel.bearing)].push_back(pixel.grey);
  std::vector<double> surround(kBearings);
  std::vector<uint8_t> near;
  for (int bearing = 0; bearing < kBearings; ++bearing) {
    near.clear();
    for (int d = -spread; d <= spread; ++d) {
      const auto& pixels = byBearing[size_t((bearing + d + kBearings) % kBearings)];
      near.insert(near.end(), pixels.begin(), pixels.end());
    }
    if (near.size() < 3) return {};
    std::nth_element(near.begin(), near.begin() + ptrdiff_t(near.size() / 2), near.end());
    surround[size_t(bearing)] = near[near.size() / 2];
  }
  return surround;
}

// The window round a blob that holds it and the ring kBackgroundMargin beyond it.
cv::Rect WindowAround(const TBlob& blob, cv::Size size) {
  const int reach = int(std::ceil(blob.major * (1 + kBackgroundMargin / blob.minor))) + 1;
  return cv::Rect(int(blob.centre.x) - reach, int(blob.centre.y) - reach, 2 * reach + 1, 2 * reach + 1) &
         cv::Rect(cv::Point(0, 0), size);
}

// Refines the centre from the grey levels: each pixel near the ellipse counts by the
// share of it the dark hole covers, judged between the hole's own darkness and what
// surrounds the hole on that pixel's side, so a pixel the edge cuts in half counts half
// and the surface beside the hole counts nothing, however it differs round the hole.
// Pixels of other blobs are left out. False when the blob is not clearly darker than its
// surroundings.
bool RefineCentre(const cv::Mat& grey, const cv::Mat& labels, int label, TBlob& blob) {
  cv::Rect window = WindowAround(blob, grey.size());
  std::vector<uint8_t> inside, around;
  for (int y = window.y; y < window.y + window.height; ++y) {
    const uint8_t* g = grey.ptr<uint8_t>(y);
    const int* l = labels.ptr<int>(y);
    for (int x = window.x; x < window.x + window.width; ++x) {
      const double r = EllipseRadius(blob, blob.centre, x, y);
      if (l[x] == label) {
        inside.push_back(g[x]);
      } else if (l[x] == 0 && r > 1 + kEdgeMargin / blob.minor && r <= 1 + kBackgroundMargin / blob.minor) {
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

  // A surface a little darker than the board around (mask in a shadow, between two pads)
  // may have joined the blob: then the part darker than half-way, far smaller than the
  // blob, is the hole. A hole's own blurred edge leaves the two of much the same size, and
  // the blob is the steadier outline.
  TMoments core;
  double area = 0;
  for (int y = window.y; y < window.y + window.height; ++y) {
    const uint8_t* g = grey.ptr<uint8_t>(y);
    const int* l = labels.ptr<int>(y);
    for (int x = window.x; x < window.x + window.width; ++x) {
      if (l[x] != label) continue;
      area += 1;
      if (g[x] < (dark + light) / 2) core.Add(x, y);
    }
  }
  TBlob hole = blob;
  if (core.n < kJoinedCoreShare * area) {
    if (core.n < kLeastHoleArea || !EllipseOf(core, hole)) return false;
    window = WindowAround(hole, grey.size());
  }
  const double scaleOut = 1 + kBackgroundMargin / hole.minor;
  const double scaleEdge = 1 + kEdgeMargin / hole.minor;

  // A side of the ring clearly darker than its middle is judged against its own level, so
  // that its pixels count only for what of the hole they hold; elsewhere the middle of the
  // whole ring is the steadier figure. A side lighter than the middle is not taken: on a
  // small via that side is a bright track or pad beyond its copper ring, and the ring
  // itself would count as partly hole. A side hardly lighter than the hole is judged
  // against the least contrast a hole has.
  std::vector<TRingPixel> ring;
  for (int y = window.y; y < window.y + window.height; ++y) {
    const uint8_t* g = grey.ptr<uint8_t>(y);
    const int* l = labels.ptr<int>(y);
    for (int x = window.x; x < window.x + window.width; ++x) {
      const double r = EllipseRadius(hole, hole.centre, x, y);
      if ((l[x] == 0 || l[x] == label) && r > scaleEdge && r <= scaleOut) {
        ring.push_back({BearingOf(cv::Point2d(x, y) - hole.centre), g[x]});
      }
    }
  }
  std::vector<double> surround = SurroundByBearing(ring);
  if (surround.empty()) surround.assign(kBearings, light);
  for (double& level : surround) {
    if (level >= light - kMinContrast) level = light;
    level = std::max(level, dark + kMinContrast);
  }

  cv::Point2d centre = hole.centre;
  for (int pass = 0; pass < 2; ++pass) {
    double sw = 0, swx = 0, swy = 0;
    for (int y = window.y; y < window.y + window.height; ++y) {
      const uint8_t* g = grey.ptr<uint8_t>(y);
      const int* l = labels.ptr<int>(y);
      for (int x = window.x; x < window.x + window.width; ++x) {
        if (l[x] != label && l[x] != 0) continue;
        if (EllipseRadius(hole, centre, x, y) > scaleEdge) continue;
        const double side = surround[size_t(BearingOf(cv::Point2d(x, y) - hole.centre))];
        const double w = std::clamp((side - g[x]) / (side - dark), 0.0, 1.0);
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

uint8_t Sample(const cv::Mat& grey, cv::Point2d p) {
  const int x = std::clamp(int(std::lround(p.x)), 0, grey.cols - 1), y = std::clamp(int(std::lround(p.y)), 0, grey.rows - 1);
  return grey.at<uint8_t>(y, x);
}

// A via of a few pixels around `seed`, judged and centred on the grey levels; none when
// nothing encloses it.
std::optional<TFoundHole> SmallHole(const cv::Mat& grey, cv::Point2d seed) {
  const int reach = int(std::ceil(kSurfaceTo)) + 1;
  const cv::Rect window = cv::Rect(int(seed.x) - reach, int(seed.y) - reach, 2 * reach + 1, 2 * reach + 1);
  if ((window & cv::Rect(0, 0, grey.cols, grey.rows)) != window) return std::nullopt;
  int dark = 255;
  for (int y = int(std::floor(seed.y)); y <= int(std::ceil(seed.y)); ++y) {
    for (int x = int(std::floor(seed.x)); x <= int(std::ceil(seed.x)); ++x) dark = std::min<int>(dark, grey.at<uint8_t>(y, x));
  }
  // The least bright of the brightest points along each direction, and the middle of the
  // darkest points beyond them.
  int light = 255;
  std::vector<int> beyond;
  for (int ray = 0; ray < kEnclosingRays; ++ray) {
    const double angle = 2 * CV_PI * ray / kEnclosingRays;
    const cv::Point2d unit(std::cos(angle), std::sin(angle));
    int brightest = 0, darkest = 255;
    for (double r = kEnclosedFrom; r <= kEnclosedTo; r += 0.5) brightest = std::max<int>(brightest, Sample(grey, seed + unit * r));
    for (double r = kEnclosedTo; r <= kSurfaceTo; r += 0.5) darkest = std::min<int>(darkest, Sample(grey, seed + unit * r));
    light = std::min(light, brightest);
    beyond.push_back(darkest);
  }
  std::nth_element(beyond.begin(), beyond.begin() + beyond.size() / 2, beyond.end());
  const int surface = beyond[beyond.size() / 2];
  if (light - dark < kMinContrast || surface - dark < std::max(kMinSurfaceDarkening, kViaRelativeDarkening * surface)) {
    return std::nullopt;
  }
  // Each pixel counts by the share of it the dark via covers, judged between the via's
  // middle and what encloses it.
  cv::Point2d centre = seed;
  double covered = 0;
  for (int pass = 0; pass < 2; ++pass) {
    double sw = 0, swx = 0, swy = 0;
    for (int y = window.y; y < window.y + window.height; ++y) {
      for (int x = window.x; x < window.x + window.width; ++x) {
        if (std::hypot(x - centre.x, y - centre.y) > kSmallHoleReach) continue;
        const double w = std::clamp(double(light - grey.at<uint8_t>(y, x)) / (light - dark), 0.0, 1.0);
        sw += w;
        swx += w * x;
        swy += w * y;
      }
    }
    if (sw <= 0) return std::nullopt;
    centre = {swx / sw, swy / sw};
    covered = sw;
  }
  const double radius = std::sqrt(covered / CV_PI);
  return TFoundHole{centre, radius, radius};
}


cv::Mat GreyOf(const cv::Mat& picture) {
  if (picture.channels() == 1) return picture;
  cv::Mat grey;
  cv::cvtColor(picture, grey, picture.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
  return grey;
}

// Where `grey` is darker than `mean` (8-bit, the same size) by `share` of it, and by at
// least kMinDarkening levels so that sensor noise never passes: each mean's threshold
// looked up, then compared pixel by pixel, both in OpenCV's vectorised loops.
cv::Mat DarkerThan(const cv::Mat& grey, const cv::Mat& mean, double share) {
  cv::Mat thresholds(1, 256, CV_8U);
  for (int m = 0; m < 256; ++m) {
    // The least whole grey level that is not darker.
    const float limit = float(m) - std::max<float>(kMinDarkening, float(m) * float(share));
    thresholds.at<uint8_t>(m) = cv::saturate_cast<uint8_t>(std::ceil(limit));
  }
  cv::Mat limit, dark;
  cv::LUT(mean, thresholds, limit);
  cv::compare(grey, limit, dark, cv::CMP_LT);
  return dark;
}

// The mean of the wide square around each pixel (see kNeighbourhoodShare) of a band of
// the reduced copy, read at any pixel of the photo.
struct TBandMean {
  cv::Mat mean;  // whole grey levels are fine enough
  int top = 0;   // the band's first row in the reduced copy
  int reduction = 1;

  // The mean over `window` of the photo: each photo pixel reads the copy's pixel it lies in.
  cv::Mat Over(const cv::Rect& window) const {
    cv::Mat over(window.size(), CV_8U);
    for (int y = 0; y < window.height; ++y) {
      const uint8_t* row = mean.ptr<uint8_t>(std::clamp((window.y + y) / reduction - top, 0, mean.rows - 1));
      uint8_t* out = over.ptr<uint8_t>(y);
      for (int x = 0; x < window.width; ++x) out[x] = row[std::clamp((window.x + x) / reduction, 0, mean.cols - 1)];
    }
    return over;
  }
};

// The wide mean of the reduced copy, for a band's rows. Its square reaches half its side
// above and below a band, several bands' height on a big photo: filtered band by band,
// every row would be summed again for each band the square reaches over. So it is
// filtered for kMeanBands bands' rows at once and read while the bands go down them.
class TWideMeanRows {
 public:
  TWideMeanRows(const cv::Mat& reduced, int side) : reduced_(reduced), side_(side) {}

  cv::Mat Rows(int top, int bottom) {
    if (top < from_ || bottom > to_) {
      from_ = top;
      to_ = std::max(bottom, std::min(reduced_.rows, top + kMeanBands * kReducedBandRows));
      const int meanTop = std::max(0, from_ - side_ / 2), meanBottom = std::min(reduced_.rows, to_ + side_ / 2);
      cv::boxFilter(reduced_.rowRange(meanTop, meanBottom), mean_, CV_8U, cv::Size(side_, side_), cv::Point(-1, -1), true,
                    cv::BORDER_REFLECT);
      mean_ = mean_.rowRange(from_ - meanTop, to_ - meanTop);
    }
    return mean_.rowRange(top - from_, bottom - from_);
  }

 private:
  static constexpr int kMeanBands = 4;
  const cv::Mat& reduced_;
  int side_;
  cv::Mat mean_;
  int from_ = 0, to_ = 0;
};

// Calls `visit(top, bottom, coreTop, coreBottom)` for bands of `rows` rows: each band's core
// of `core` rows, padded by `overlap` rows either side where the picture has them.
template <typename TVisit>
void ForEachBand(int rows, int core, int overlap, TVisit visit) {
  for (int coreTop = 0; coreTop < rows; coreTop += core) {
    const int coreBottom = std::min(rows, coreTop + core);
    visit(std::max(0, coreTop - overlap), std::min(rows, coreBottom + overlap), coreTop, coreBottom);
  }
}

bool TouchesEdge(const cv::Rect& box, cv::Size size) {
  return box.x == 0 || box.y == 0 || box.x + box.width == size.width || box.y + box.height == size.height;
}

// A hole seen near `centre` (photo pixels) on the reduced copy, found again on the photo
// itself and centred there: its shape judged and its centre weighed at full resolution.
std::optional<TFoundHole> AtFullResolution(const cv::Mat& photo, const TBandMean& wideMean, cv::Point2d centre,
                                           double major, double maxRadius) {
  const int reach = int(std::ceil(1.5 * major + kBackgroundMargin / kMinAxisRatio)) + 3;
  const cv::Rect window =
      cv::Rect(int(centre.x) - reach, int(centre.y) - reach, 2 * reach + 1, 2 * reach + 1) & cv::Rect(0, 0, photo.cols, photo.rows);
  const cv::Mat grey = GreyOf(photo(window));
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(DarkerThan(grey, wideMean.Over(window), kRelativeDarkening),
                                                     labels, stats, centroids, 8, CV_32S);
  // The dark blob nearest the centre seen on the copy.
  const cv::Point2d local = centre - cv::Point2d(window.tl());
  int label = 0;
  double nearest = major;
  for (int l = 1; l < count; ++l) {
    const double distance = cv::norm(cv::Point2d(centroids.at<double>(l, 0), centroids.at<double>(l, 1)) - local);
    if (stats.at<int>(l, cv::CC_STAT_AREA) >= kLeastHoleArea && distance < nearest) {
      nearest = distance;
      label = l;
    }
  }
  if (label == 0) return std::nullopt;
  const int* s = stats.ptr<int>(label);
  const cv::Rect box(s[cv::CC_STAT_LEFT], s[cv::CC_STAT_TOP], s[cv::CC_STAT_WIDTH], s[cv::CC_STAT_HEIGHT]);
  // Cut by the photo's edge (no trustworthy centre) or larger than the copy showed.
  if (TouchesEdge(box, window.size())) return std::nullopt;
  TBlob blob;
  if (!BlobEllipse(labels, label, box, s[cv::CC_STAT_AREA], kMinRadius, maxRadius, blob) || !HasNoCorners(labels, label, blob) ||
      !RefineCentre(grey, labels, label, blob)) {
    return std::nullopt;
  }
  return TFoundHole{blob.centre + cv::Point2d(window.tl()), blob.major, blob.minor};
}

// Vias of a few pixels in `grey` (a band of the photo from row `top`), dark against their
// own copper ring, whose middle lies in rows coreTop to coreBottom.
void FindVias(const cv::Mat& grey, int top, int coreTop, int coreBottom, std::vector<TFoundHole>& vias) {
  cv::Mat mean;
  cv::boxFilter(grey, mean, CV_8U, cv::Size(kViaNeighbourhood, kViaNeighbourhood), cv::Point(-1, -1), true,
                cv::BORDER_REFLECT);
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(DarkerThan(grey, mean, kViaRelativeDarkening), labels, stats,
                                                     centroids, 8, CV_32S);
  for (int label = 1; label < count; ++label) {
    const double area = stats.at<int>(label, cv::CC_STAT_AREA);
    const cv::Point2d seed(centroids.at<double>(label, 0), centroids.at<double>(label, 1));
    if (area < kLeastBlobArea || area >= kSmallBlobArea || seed.y + top < coreTop || seed.y + top >= coreBottom) continue;
    // A blob the band's edge cuts is a piece of something larger.
    const int blobTop = stats.at<int>(label, cv::CC_STAT_TOP);
    if (blobTop == 0 || blobTop + stats.at<int>(label, cv::CC_STAT_HEIGHT) == grey.rows) continue;
    if (std::optional<TFoundHole> via = SmallHole(grey, seed)) {
      via->centre.y += top;
      vias.push_back(*via);
    }
  }
}

}  // namespace

std::vector<TFoundHole> FindHoles(const cv::Mat& photo) {
  CV_Assert(photo.depth() == CV_8U && (photo.channels() == 1 || photo.channels() == 3 || photo.channels() == 4));
  std::vector<TFoundHole> holes;
  if (photo.empty()) return holes;
  const int shorter = std::min(photo.cols, photo.rows);
  const int reduction = shorter >= kReduceFrom ? 2 : 1;
  const double maxRadius = std::max(3.0, shorter * kMaxRadiusShare);

  // One pass over the photo, a band at a time: the vias, which need every pixel, and the
  // reduced copy the larger holes are looked for on.
  cv::Mat reduced(photo.rows / reduction, photo.cols / reduction, CV_8U);
  std::vector<TFoundHole> vias;
  ForEachBand(reduced.rows * reduction, kBandRows, kViaOverlap, [&](int top, int bottom, int coreTop, int coreBottom) {
    const cv::Mat grey = GreyOf(photo.rowRange(top, bottom));
    FindVias(grey, top, coreTop, coreBottom, vias);
    const cv::Mat core = grey(cv::Rect(0, coreTop - top, reduced.cols * reduction, coreBottom - coreTop));
    cv::Mat into = reduced.rowRange(coreTop / reduction, coreBottom / reduction);
    if (reduction == 1) {
      core.copyTo(into);
    } else {
      cv::resize(core, into, into.size(), 0, 0, cv::INTER_AREA);
    }
  });

  // Holes of some size, dark against the board around them: seen on the reduced copy,
  // each band padded by the largest hole's size so that every hole lies whole in the band
  // that holds its middle, and its mean read over half the neighbourhood more.
  const int side = std::max(15, int(shorter * kNeighbourhoodShare) | 1) / reduction | 1;
  const double maxRadiusReduced = maxRadius / reduction;
  const double maxAreaReduced = CV_PI * maxRadiusReduced * maxRadiusReduced * kMaxFill;
  const int overlap = int(std::ceil(2 * maxRadiusReduced)) + 2;
  TWideMeanRows wideMeanRows(reduced, side);
  ForEachBand(reduced.rows, kReducedBandRows, overlap, [&](int top, int bottom, int coreTop, int coreBottom) {
    const TBandMean wideMean{wideMeanRows.Rows(top, bottom), top, reduction};
    const cv::Mat band = reduced.rowRange(top, bottom);
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(DarkerThan(band, wideMean.mean, kRelativeDarkening), labels, stats,
                                                       centroids, 8, CV_32S);
    for (int label = 1; label < count; ++label) {
      const int* s = stats.ptr<int>(label);
      const double area = s[cv::CC_STAT_AREA];
      const double middle = centroids.at<double>(label, 1) + top;
      // The smallest hole taken, reduced: the photo itself then judges it.
      if (area * reduction * reduction < kLeastHoleArea || area > maxAreaReduced || middle < coreTop ||
          middle >= coreBottom) {
        continue;
      }
      const cv::Rect box(s[cv::CC_STAT_LEFT], s[cv::CC_STAT_TOP], s[cv::CC_STAT_WIDTH], s[cv::CC_STAT_HEIGHT]);
      // A blob cut by the photo's edge has no trustworthy centre; one cut by the band's
      // is no hole (a hole lies whole in the band that holds its middle).
      if (TouchesEdge(box, band.size())) continue;
      // A blob of a few pixels is too coarse on the copy for its shape to say anything:
      // the photo judges it.
      TBlob blob;
      if (area < kSmallBlobArea) {
        blob.centre = {centroids.at<double>(label, 0), centroids.at<double>(label, 1)};
        blob.major = std::max(box.width, box.height);
      } else if (!BlobEllipse(labels, label, box, area, kMinRadius / reduction, maxRadiusReduced, blob)) {
        continue;
      }
      const cv::Point2d centre = (blob.centre + cv::Point2d(0.5, top + 0.5)) * reduction - cv::Point2d(0.5, 0.5);
      if (std::optional<TFoundHole> hole = AtFullResolution(photo, wideMean, centre, blob.major * reduction, maxRadius)) {
        holes.push_back(*hole);
      }
    }
  });

  // A via the larger holes' search found as well is kept once, as the larger hole.
  const size_t large = holes.size();
  for (const TFoundHole& via : vias) {
    const bool known = std::any_of(holes.begin(), holes.begin() + ptrdiff_t(large), [&](const TFoundHole& hole) {
      return cv::norm(hole.centre - via.centre) <= hole.majorRadius + via.majorRadius;
    });
    if (!known) holes.push_back(via);
  }
  return holes;
}
