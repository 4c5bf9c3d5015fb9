#include "align/board_outline.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace {

// The outline is looked for on a copy about this wide: corners a few photo pixels off
// do not matter, since the holes decide the mapping.
constexpr int kWorkingSide = 800;
constexpr int kWholeReductionFrom = 4;
// Pads, legend and copper interrupt the board's colour; closing over this share of the
// working size joins them up.
constexpr double kClosingShare = 0.02;
// Sides are fitted to the outline's points away from the corners.
constexpr double kCornerShare = 0.15;
// The board's colour is sampled this many hole radii from a hole's centre: beyond the
// copper ring of a via or a mounting hole.
constexpr double kBeyondRing = 3;
// Colours around holes this close (RGB distance) belong to one surface.
constexpr double kSameColour = 40;
// Outlines are looked for around this many of the largest groups of holes.
constexpr size_t kGroupsTried = 3;
// Pads, legend and copper reaching the board's edge bite into the region of its colour
// from outside, where closing cannot mend it: the region takes in what lies within this
// many closing widths of it, joined to it, and does not look like the table beyond; the
// table's colour is sampled between one and two widths further out. A pixel looks like
// the table when its colour is the table's, lit between kTableShade (the board's shadow
// falling on it) and kTableGlare, give or take kTableColour (RGB distance).
constexpr int kEdgeArtworkReach = 2;
constexpr double kTableShade = 0.5;
constexpr double kTableGlare = 1.25;
constexpr double kTableColour = 40;
// A side's points lie within this many pixels (of the reduced copy) of its line.
constexpr double kSideTolerance = 1.5;
constexpr size_t kSideSamples = 16;
// A straight side's edge is measured in the photo at this many points spread along it,
// on lines across it sampled every kEdgeStep photo pixels, reaching this many pixels of
// the reduced copy (and two photo pixels for the blur) either side of the traced
// outline; where board and table differ by less than kEdgeContrast (RGB distance)
// nothing tells the edge.
constexpr size_t kEdgeSamples = 48;
constexpr double kEdgeStep = 0.5;
constexpr double kEdgeReachTraced = 3;
constexpr double kEdgeContrast = 30;
// The colour across the edge is averaged over this many lines either side of the line
// across it, a photo pixel apart; the edge is looked for this many samples either side
// of where the colour passes half way.
constexpr int kEdgeLines = 2;
constexpr size_t kEdgeStepsFromCrossing = 4;
// A side's edge points agree when they lie within this many photo pixels of one curve
// through three of kCurveAnchors points spread along it; a side counts with at least
// kMinSidePoints of them.
constexpr double kCurveTolerance = 1.0;
constexpr size_t kCurveAnchors = 8;
constexpr size_t kMinSidePoints = 12;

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


// Each channel's middle value: a colour that stray samples (a track, a pad) do not sway.
cv::Vec3d MedianColour(std::array<std::vector<double>, 3>& channels) {
  cv::Vec3d colour;
  for (int c = 0; c < 3; ++c) {
    auto middle = channels[c].begin() + channels[c].size() / 2;
    std::nth_element(channels[c].begin(), middle, channels[c].end());
    colour[c] = *middle;
  }
  return colour;
}

// The colour just beyond a hole's ring: for the board's own holes, the board's colour.
cv::Vec3d ColourAround(const cv::Mat& small, cv::Point2d centre, double reach) {
  std::array<std::vector<double>, 3> channels;
  for (int k = 0; k < 8; ++k) {
    const double angle = k * CV_PI / 4;
    const cv::Point p(centre + reach * cv::Point2d(std::cos(angle), std::sin(angle)));
    if (p.x < 0 || p.y < 0 || p.x >= small.cols || p.y >= small.rows) continue;
    const cv::Vec3b v = small.at<cv::Vec3b>(p);
    for (int c = 0; c < 3; ++c) channels[c].push_back(v[c]);
  }
  // Far from any colour: a hole at the photo's edge.
  if (channels[0].empty()) return {-1000, -1000, -1000};
  return MedianColour(channels);
}

struct THoleGroup {
  cv::Vec3d colour;
  std::vector<cv::Point> points;  // in the small copy's pixels
};

// Holes grouped by the colour around them, largest group first: the board's holes in
// one group, those of a nut or a strip of perforated board lying beside it in others.
std::vector<THoleGroup> GroupByColourAround(const cv::Mat& small, const std::vector<TFoundHole>& holes, double scale) {
  std::vector<cv::Vec3d> colours;
  for (const TFoundHole& hole : holes) {
    colours.push_back(ColourAround(small, hole.centre * scale, std::max(kBeyondRing * hole.majorRadius * scale, 3.0)));
  }
  std::vector<THoleGroup> groups;
  std::vector<bool> taken(holes.size(), false);
  for (size_t seed = 0; seed < holes.size(); ++seed) {
    if (taken[seed]) continue;
    THoleGroup group;
    std::array<std::vector<double>, 3> channels;
    for (size_t i = seed; i < holes.size(); ++i) {
      if (taken[i] || cv::norm(colours[i] - colours[seed]) > kSameColour) continue;
      taken[i] = true;
      group.points.emplace_back(holes[i].centre * scale);
      for (int c = 0; c < 3; ++c) channels[c].push_back(colours[i][c]);
    }
    group.colour = MedianColour(channels);
    groups.push_back(std::move(group));
  }
  std::stable_sort(groups.begin(), groups.end(),
                   [](const THoleGroup& x, const THoleGroup& y) { return x.points.size() > y.points.size(); });
  return groups;
}

// A region of one colour: its outline in the small copy's pixels, or why there is none.
struct TRegion {
  std::vector<cv::Point> outline;
  TOutlineMiss miss = TOutlineMiss::None;
};

// The outline of the region of `board`'s colour that holds most of `holePoints`; none
// when that region is cut by the photo's edge.
TRegion RegionOfColour(const cv::Mat& small, const cv::Vec3d& board,
                                                     const std::vector<cv::Point>& holePoints, int closing) {
  std::vector<cv::Point> holeHull;
  cv::convexHull(holePoints, holeHull);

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
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(closing, closing));
  cv::morphologyEx(boardMask, boardMask, cv::MORPH_CLOSE, kernel);
  cv::morphologyEx(boardMask, boardMask, cv::MORPH_OPEN, kernel);

  // The region that holds the most holes.
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(boardMask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  const std::vector<cv::Point>* outline = nullptr;
  int mostHoles = 0;
  for (const auto& contour : contours) {
    // A ring near the edge may bite a notch into the region, which its hull fills again.
    std::vector<cv::Point> hull;
    cv::convexHull(contour, hull);
    int holesOn = 0;
    for (const cv::Point& p : holePoints) holesOn += cv::pointPolygonTest(hull, cv::Point2f(p), true) >= -closing;
    if (holesOn > mostHoles) {
      mostHoles = holesOn;
      outline = &contour;
    }
  }
  if (!outline || mostHoles * 2 < int(holePoints.size())) return {{}, TOutlineMiss::NoRegion};
  // A board cut by the photo's edge has no outline to trust; a region that reaches every
  // edge is no board's outline at all.
  const cv::Rect bounds = cv::boundingRect(*outline);
  const int edgesReached = (bounds.x <= 1) + (bounds.y <= 1) + (bounds.x + bounds.width >= small.cols - 1) +
                           (bounds.y + bounds.height >= small.rows - 1);
  if (edgesReached == 4) return {{}, TOutlineMiss::EveryEdge};
  if (edgesReached > 0) return {{}, TOutlineMiss::CutByEdge};
  return {*outline, TOutlineMiss::None};
}

bool LooksLikeTable(const cv::Vec3b& pixel, const cv::Vec3d& table) {
  const cv::Vec3d colour(pixel[0], pixel[1], pixel[2]);
  const double brightness = table.dot(table);
  if (brightness <= 0) return false;
  const double lit = colour.dot(table) / brightness;
  return lit >= kTableShade && lit <= kTableGlare && cv::norm(colour - lit * table) <= kTableColour;
}

// The region `outline` encloses, with the artwork at the board's edge that its colour
// left out (see kEdgeArtworkReach); the outline as it was when no table shows round it.
std::vector<cv::Point> TakeInEdgeArtwork(const cv::Mat& small, const std::vector<cv::Point>& outline, int closing) {
  cv::Mat region = cv::Mat::zeros(small.size(), CV_8U);
  cv::drawContours(region, std::vector<std::vector<cv::Point>>{outline}, 0, 255, cv::FILLED);
  // The region grown by a disc of each radius below is where the distance to it is at
  // most that radius: one distance transform, where a dilation by a disc that wide would
  // cost the square of its width at every pixel.
  cv::Mat outside, distance;
  cv::bitwise_not(region, outside);
  cv::distanceTransform(outside, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
  const auto grown = [&distance](int by) {
    cv::Mat out;
    cv::compare(distance, by, out, cv::CMP_LE);
    return out;
  };
  const cv::Mat reach = grown(kEdgeArtworkReach * closing);
  const cv::Mat ring = grown((kEdgeArtworkReach + 2) * closing) & ~grown((kEdgeArtworkReach + 1) * closing);
  std::array<std::vector<double>, 3> channels;
  for (int y = 0; y < small.rows; ++y) {
    for (int x = 0; x < small.cols; ++x) {
      if (!ring.at<uint8_t>(y, x)) continue;
      const cv::Vec3b v = small.at<cv::Vec3b>(y, x);
      for (int c = 0; c < 3; ++c) channels[c].push_back(v[c]);
    }
  }
  if (channels[0].empty()) return outline;
  const cv::Vec3d table = MedianColour(channels);
  cv::Mat board = region.clone();
  for (int y = 0; y < small.rows; ++y) {
    for (int x = 0; x < small.cols; ++x) {
      if (!reach.at<uint8_t>(y, x) || board.at<uint8_t>(y, x)) continue;
      if (!LooksLikeTable(small.at<cv::Vec3b>(y, x), table)) board.at<uint8_t>(y, x) = 255;
    }
  }
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(board, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  // The original region lies within one of them: the largest.
  const auto largest = std::max_element(contours.begin(), contours.end(), [](const auto& x, const auto& y) {
    return cv::contourArea(x) < cv::contourArea(y);
  });
  return largest == contours.end() ? outline : *largest;
}

bool Overlap(const std::vector<cv::Point>& one, const std::vector<cv::Point>& other) {
  const auto middle = [](const std::vector<cv::Point>& contour) {
    const cv::Moments m = cv::moments(contour);
    return m.m00 > 0 ? cv::Point2f(float(m.m10 / m.m00), float(m.m01 / m.m00)) : cv::Point2f(contour.front());
  };
  return cv::pointPolygonTest(one, middle(other), false) >= 0 || cv::pointPolygonTest(other, middle(one), false) >= 0;
}

// The line through a side's points, robust to a notch cut into the side: the line most
// points lie close to, then fitted to those points alone.
std::optional<TLine> FitSide(const std::vector<cv::Point2f>& along) {
  if (along.size() < 2) return std::nullopt;
  const size_t n = along.size();
  std::vector<cv::Point2f> best;
  // Every pair of points spread evenly over the side: the same result on every run, and
  // the two straight stretches either side of a notch are always paired.
  for (size_t i = 0; i < kSideSamples; ++i) {
    for (size_t j = i + 1; j < kSideSamples; ++j) {
      const cv::Point2f a = along[i * n / kSideSamples], b = along[j * n / kSideSamples];
      const cv::Point2f d = b - a;
      const double length = cv::norm(d);
      if (length < 1) continue;
      std::vector<cv::Point2f> close;
      for (const cv::Point2f& p : along) {
        if (std::abs(d.x * (p.y - a.y) - d.y * (p.x - a.x)) / length <= kSideTolerance) close.push_back(p);
      }
      if (close.size() > best.size()) best = std::move(close);
    }
  }
  if (best.size() < 2) return std::nullopt;
  cv::Vec4f line;
  cv::fitLine(best, line, cv::DIST_L2, 0, 0.01, 0.01);
  return TLine{{line[2], line[3]}, {line[0], line[1]}};
}

// The corners of the smallest rectangle around the outline: for a round, heart-shaped
// or irregular board, where a user would frame it.
std::array<cv::Point2d, 4> FramingRectangle(const std::vector<cv::Point>& hull) {
  cv::Point2f corners[4];
  cv::minAreaRect(hull).points(corners);
  return {cv::Point2d(corners[0]), cv::Point2d(corners[1]), cv::Point2d(corners[2]), cv::Point2d(corners[3])};
}

// A four-sided outline's sides: each side's line, fitted to the outline's points along
// it clear of the corners, those points, and the corners where the lines meet.
struct TFourSides {
  std::array<cv::Point2d, 4> corners;
  std::array<TLine, 4> lines;
  std::array<std::vector<cv::Point2f>, 4> along;
};

// The sides of a four-sided outline; none when the outline has no four straight sides.
std::optional<TFourSides> FourSides(const std::vector<cv::Point>& outline, const std::vector<cv::Point>& hull) {
  const double perimeter = cv::arcLength(hull, true);
  std::vector<cv::Point> quad;
  for (double share = 0.01; share < 0.2; share *= 1.3) {
    cv::approxPolyDP(hull, quad, share * perimeter, true);
    if (quad.size() <= 4) break;
  }
  if (quad.size() != 4) return std::nullopt;
  TFourSides four;
  for (int i = 0; i < 4; ++i) {
    const cv::Point2d a = quad[i], b = quad[(i + 1) % 4];
    const double near = std::max(2.0, 0.02 * perimeter);
    for (const cv::Point& p : outline) {
      double t = 0;
      if (DistanceToSegment(p, a, b, t) <= near && t > kCornerShare && t < 1 - kCornerShare) four.along[i].emplace_back(p);
    }
    const std::optional<TLine> side = FitSide(four.along[i]);
    if (!side) return std::nullopt;
    four.lines[i] = *side;
  }
  for (int i = 0; i < 4; ++i) {
    if (!Intersect(four.lines[(i + 3) % 4], four.lines[i], four.corners[i])) return std::nullopt;
  }
  // Sides fitted to a shape that only looks four-sided from afar (a circle, a heart)
  // meet far from it: the framing rectangle serves such a board better.
  const cv::Rect2d near = cv::Rect2d(cv::boundingRect(hull));
  const double slack = 0.1 * std::max(near.width, near.height);
  const cv::Rect2d allowed(near.x - slack, near.y - slack, near.width + 2 * slack, near.height + 2 * slack);
  for (const cv::Point2d& corner : four.corners) {
    if (!allowed.contains(corner)) return std::nullopt;
  }
  return four;
}

// The photo's colour at a point between pixel centres (bilinear); none off the photo.
std::optional<cv::Vec3d> ColourAt(const cv::Mat& rgb, cv::Point2d p) {
  const int x = int(std::floor(p.x)), y = int(std::floor(p.y));
  if (x < 0 || y < 0 || x + 1 >= rgb.cols || y + 1 >= rgb.rows) return std::nullopt;
  const double fx = p.x - x, fy = p.y - y;
  const int channels = rgb.channels();
  const uint8_t* top = rgb.ptr<uint8_t>(y) + x * channels;
  const uint8_t* bottom = rgb.ptr<uint8_t>(y + 1) + x * channels;
  cv::Vec3d colour;
  for (int c = 0; c < 3; ++c) {
    colour[c] = (1 - fy) * ((1 - fx) * top[c] + fx * top[channels + c]) +
                fy * ((1 - fx) * bottom[c] + fx * bottom[channels + c]);
  }
  return colour;
}

// Where the board's edge crosses the line through `at` along `outwards`, looked for
// `reach` photo pixels either side. The colour along the line (averaged over a few
// neighbouring parallel lines, against the sensor's noise) is measured as how far it
// lies from the table's (the line's outer end) towards the board's (its inner end); the
// edge is where that changes fastest, which a blur symmetric about the edge leaves in
// place whatever legend or copper lies further in. None where the two colours hardly
// differ or the colour passes half way more than once (clutter, a tab, a shadow's edge
// in the way).
std::optional<cv::Point2d> EdgeCrossing(const cv::Mat& rgb, cv::Point2d at, cv::Point2d outwards, double reach) {
  const int count = int(std::ceil(2 * reach / kEdgeStep)) + 1;
  const cv::Point2d along(-outwards.y, outwards.x);
  std::vector<cv::Vec3d> colours(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    for (int line = -kEdgeLines; line <= kEdgeLines; ++line) {
      const std::optional<cv::Vec3d> colour = ColourAt(rgb, at + (k * kEdgeStep - reach) * outwards + double(line) * along);
      if (!colour) return std::nullopt;
      colours[size_t(k)] += *colour * (1.0 / (2 * kEdgeLines + 1));
    }
  }
  const int end = count / 4;
  cv::Vec3d board, table;
  for (int k = 0; k < end; ++k) {
    board += colours[size_t(k)] * (1.0 / end);
    table += colours[size_t(count - 1 - k)] * (1.0 / end);
  }
  const cv::Vec3d step = board - table;
  const double contrast = step.dot(step);
  if (contrast < kEdgeContrast * kEdgeContrast) return std::nullopt;
  // How far each colour is from the table's towards the board's: 0 to 1.
  std::vector<double> share(colours.size());
  for (size_t k = 0; k < colours.size(); ++k) share[k] = (colours[k] - table).dot(step) / contrast;
  std::optional<size_t> crossing;
  for (size_t k = 0; k + 1 < share.size(); ++k) {
    if ((share[k] >= 0.5) == (share[k + 1] >= 0.5)) continue;
    if (crossing) return std::nullopt;
    crossing = k;
  }
  if (!crossing) return std::nullopt;
  // The steepest fall near the crossing, between samples by the parabola through the
  // fall at the steepest sample and its neighbours.
  const auto fall = [&share](size_t k) { return share[k - 1] - share[k + 1]; };
  const size_t first = std::max<size_t>(2, *crossing + 1 > kEdgeStepsFromCrossing ? *crossing + 1 - kEdgeStepsFromCrossing : 0);
  size_t steepest = 0;
  for (size_t k = first; k <= *crossing + kEdgeStepsFromCrossing && k + 2 < share.size(); ++k) {
    if (steepest == 0 || fall(k) > fall(steepest)) steepest = k;
  }
  if (steepest == 0) return std::nullopt;
  const double before = fall(steepest - 1), peak = fall(steepest), after = fall(steepest + 1);
  const double curvature = before - 2 * peak + after;
  const double offset = curvature < 0 ? std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5) : 0.0;
  return at + ((double(steepest) + offset) * kEdgeStep - reach) * outwards;
}

// A quadratic y = c0 + c1 x + c2 x^2 through points given as (x, y), least squares.
using TQuadratic = cv::Vec3d;

TQuadratic QuadraticThrough(const std::vector<cv::Point2d>& points) {
  cv::Mat design(int(points.size()), 3, CV_64F), values(int(points.size()), 1, CV_64F);
  for (size_t i = 0; i < points.size(); ++i) {
    design.at<double>(int(i), 0) = 1;
    design.at<double>(int(i), 1) = points[i].x;
    design.at<double>(int(i), 2) = points[i].x * points[i].x;
    values.at<double>(int(i)) = points[i].y;
  }
  cv::Mat solution;
  cv::solve(design, values, solution, cv::DECOMP_SVD);
  return TQuadratic(solution.at<double>(0), solution.at<double>(1), solution.at<double>(2));
}

std::vector<size_t> CloseTo(const TQuadratic& q, const std::vector<cv::Point2d>& points) {
  std::vector<size_t> close;
  for (size_t i = 0; i < points.size(); ++i) {
    const double x = points[i].x;
    if (std::abs(q[0] + x * (q[1] + x * q[2]) - points[i].y) <= kCurveTolerance) close.push_back(i);
  }
  return close;
}

// The edge points of one side that lie on one gentle curve with most of the others: a
// lens bends a straight side into nearly a parabola, while a tab, a connector over the
// edge or clutter moves a stretch of it off that curve. The curve is the one through
// three of the points, spread over the side, that most points lie close to, fitted again
// to those points alone. Empty when fewer than half of the points agree.
std::vector<cv::Point2d> OnOneCurve(const std::vector<cv::Point2d>& points, const TLine& line) {
  if (points.size() < kMinSidePoints) return {};
  // The side's own frame, x along it in units of its length (for a well-conditioned fit).
  const cv::Point2d across(-line.direction.y, line.direction.x);
  double low = INFINITY, high = -INFINITY;
  for (const cv::Point2d& p : points) {
    low = std::min(low, (p - line.point).dot(line.direction));
    high = std::max(high, (p - line.point).dot(line.direction));
  }
  const double length = std::max(high - low, 1.0);
  std::vector<cv::Point2d> local;
  for (const cv::Point2d& p : points) {
    local.emplace_back(((p - line.point).dot(line.direction) - low) / length, (p - line.point).dot(across));
  }
  const size_t n = local.size();
  std::vector<size_t> best;
  for (size_t i = 0; i < kCurveAnchors; ++i) {
    for (size_t j = i + 1; j < kCurveAnchors; ++j) {
      for (size_t k = j + 1; k < kCurveAnchors; ++k) {
        const TQuadratic q =
            QuadraticThrough({local[i * n / kCurveAnchors], local[j * n / kCurveAnchors], local[k * n / kCurveAnchors]});
        std::vector<size_t> close = CloseTo(q, local);
        if (close.size() > best.size()) best = std::move(close);
      }
    }
  }
  std::vector<cv::Point2d> agreeing;
  for (size_t i : best) agreeing.push_back(local[i]);
  const std::vector<size_t> kept = CloseTo(QuadraticThrough(agreeing), local);
  if (kept.size() < kMinSidePoints || 2 * kept.size() < n) return {};
  std::vector<cv::Point2d> out;
  for (size_t i : kept) out.push_back(points[i]);
  return out;
}

// A point of the copy reduced by `scale` in the photo's pixels: position p of the copy
// covers the photo's from p scaled to p + 1 scaled, pixel centres at half pixels.
cv::Point2d ToPhoto(cv::Point2d p, double scale) {
  return (p + cv::Point2d(0.5, 0.5)) * (1 / scale) - cv::Point2d(0.5, 0.5);
}

// Each side's edge measured in the photo at points spread along it, those that agree
// (see OnOneCurve); the sides were traced on a copy reduced by `scale`.
std::vector<std::vector<cv::Point2d>> MeasureStraightSides(const cv::Mat& rgb, const TFourSides& four, double scale) {
  if (rgb.channels() < 3) return {};
  cv::Point2d middle;
  for (const cv::Point2d& corner : four.corners) middle += 0.25 * corner;
  // The traced outline lies within a pixel or two of the copy from the edge.
  const double reach = kEdgeReachTraced / scale + 2;
  std::vector<std::vector<cv::Point2d>> sides;
  for (int i = 0; i < 4; ++i) {
    const TLine& line = four.lines[i];
    cv::Point2d outwards(-line.direction.y, line.direction.x);
    if ((line.point - middle).dot(outwards) < 0) outwards = -outwards;
    std::vector<cv::Point2f> along = four.along[i];
    std::sort(along.begin(), along.end(), [&line](const cv::Point2f& p, const cv::Point2f& q) {
      return (cv::Point2d(p) - line.point).dot(line.direction) < (cv::Point2d(q) - line.point).dot(line.direction);
    });
    std::vector<cv::Point2d> edge;
    for (size_t k = 0; k < kEdgeSamples && !along.empty(); ++k) {
      const cv::Point2d at = ToPhoto(cv::Point2d(along[k * along.size() / kEdgeSamples]), scale);
      if (const std::optional<cv::Point2d> crossing = EdgeCrossing(rgb, at, outwards, reach)) edge.push_back(*crossing);
    }
    const TLine inPhoto{ToPhoto(line.point, scale), line.direction};
    std::vector<cv::Point2d> agreeing = OnOneCurve(edge, inPhoto);
    if (!agreeing.empty()) sides.push_back(std::move(agreeing));
  }
  return sides;
}

}  // namespace

TOutlineSearch FindBoardOutline(const cv::Mat& rgb, const std::vector<TFoundHole>& holes) {
  if (holes.size() < 3 || rgb.empty()) return {std::nullopt, TOutlineMiss::TooFewHoles};
  // A photo many times the working size is first reduced by a whole factor, which OpenCV
  // does far faster than any other: its colours are averaged all the same.
  const int whole = std::max(1, std::max(rgb.cols, rgb.rows) / (kWholeReductionFrom * kWorkingSide));
  cv::Mat reduced = rgb;
  if (whole > 1) {
    cv::resize(rgb(cv::Rect(0, 0, rgb.cols / whole * whole, rgb.rows / whole * whole)), reduced,
               cv::Size(rgb.cols / whole, rgb.rows / whole), 0, 0, cv::INTER_AREA);
  }
  const double scale = std::min(1.0, double(kWorkingSide) / std::max(rgb.cols, rgb.rows));
  cv::Mat small;
  cv::resize(reduced, small, cv::Size(), scale * whole, scale * whole, cv::INTER_AREA);
  // Colours are compared as RGB: OpenCV's Lab conversion keeps tables for the life of
  // the process, and board and table differ plainly enough in RGB.
  if (small.channels() == 4) cv::cvtColor(small, small, cv::COLOR_RGBA2RGB);
  const int closing = std::max(3, int(kClosingShare * std::max(small.cols, small.rows)) | 1);

  // The board is the region of the colour around a group of holes that holds most of
  // that group; of two such regions apart, the larger (a board, not the nut or the strip
  // of perforated board beside it); of two that overlap, the one of the larger group (the
  // board's mask, not the copper pour under it, whose region spills into the shadow).
  const std::vector<THoleGroup> groups = GroupByColourAround(small, holes, scale);
  std::optional<std::vector<cv::Point>> outline;
  // Where none is found, the reason is the largest group's: most likely the board's holes.
  TOutlineMiss miss = TOutlineMiss::NoRegion;
  for (size_t g = 0; g < groups.size() && g < kGroupsTried && groups[g].points.size() >= 3; ++g) {
    TRegion region = RegionOfColour(small, groups[g].colour, groups[g].points, closing);
    if (region.miss != TOutlineMiss::None) {
      if (g == 0) miss = region.miss;
      continue;
    }
    if (!outline || (!Overlap(*outline, region.outline) && cv::contourArea(region.outline) > cv::contourArea(*outline))) {
      outline = std::move(region.outline);
    }
  }
  if (!outline) return {std::nullopt, miss};
  std::vector<cv::Point> hull;
  cv::convexHull(*outline, hull);

  TBoardOutline board;
  const std::optional<TFourSides> four = FourSides(*outline, hull);
  board.corners = four ? four->corners : FramingRectangle(hull);
  for (cv::Point2d& corner : board.corners) corner = ToPhoto(corner, scale);
  if (four) board.straightSides = MeasureStraightSides(rgb, *four, scale);
  // The corners come from the region of the board's colour, whose sides a drop shadow
  // does not widen; the silhouette, the evidence for any shape, takes in the edge's artwork.
  for (const cv::Point& p : TakeInEdgeArtwork(small, *outline, closing)) board.silhouette.push_back(ToPhoto(p, scale));
  board.tracedPixel = 1 / scale;
  return {board, TOutlineMiss::None};
}
