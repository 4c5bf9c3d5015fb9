// Lining up two faces by their holes, without a window: finding holes to a fraction of a
// pixel, and recovering the mapping between two photos however the second one is
// mirrored, turned, tilted or scaled, or saying why it cannot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include <opencv2/imgproc.hpp>

#include "align/align.h"
#include "align/board_outline.h"
#include "align/hole_finder.h"
#include "align/hole_matcher.h"
#include "align/mapping_check.h"

namespace {

constexpr double kBoardWidthMm = 100, kBoardHeightMm = 60;
// The board is drawn at this resolution and then "photographed" onto fewer pixels.
constexpr double kArtPixelsPerMm = 24;
constexpr int kShift = 4;  // sub-pixel bits for cv::circle

struct TDrawnHole {
  double x = 0, y = 0, diameter = 0;  // mm
};

// Four mounting holes near the corners and `count` more scattered over the board, well
// apart and clear of its edge.
std::vector<TDrawnHole> ScatteredHoles(uint32_t seed, int count) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> x(3, kBoardWidthMm - 3), y(3, kBoardHeightMm - 3);
  std::vector<TDrawnHole> holes = {{4, 4, 3.2}, {96, 4, 3.2}, {96, 56, 3.2}, {4, 56, 3.2}};
  while (int(holes.size()) < count + 4) {
    const TDrawnHole hole{x(random), y(random), random() % 3 == 0 ? 1.0 : 0.6};
    bool clear = true;
    for (const TDrawnHole& other : holes) clear = clear && std::hypot(hole.x - other.x, hole.y - other.y) > 2 + other.diameter;
    if (clear) holes.push_back(hole);
  }
  return holes;
}

cv::Point ArtPoint(double xMm, double yMm) {
  return {int(std::lround((xMm * kArtPixelsPerMm - 0.5) * (1 << kShift))),
          int(std::lround((yMm * kArtPixelsPerMm - 0.5) * (1 << kShift)))};
}

// The face as a board house makes it: green mask, a gold ring round every hole, and the
// dark hole; `blobs` adds dark squares (component bodies) that only this face shows.
cv::Mat DrawFace(const std::vector<TDrawnHole>& holes, const std::vector<TDrawnHole>& blobs = {}) {
  cv::Mat art(int(kBoardHeightMm * kArtPixelsPerMm), int(kBoardWidthMm * kArtPixelsPerMm), CV_8UC3,
              cv::Scalar(24, 92, 48));
  for (const TDrawnHole& hole : holes) {
    cv::circle(art, ArtPoint(hole.x, hole.y), int(hole.diameter * kArtPixelsPerMm * (1 << kShift)),
               cv::Scalar(214, 176, 96), cv::FILLED, cv::LINE_AA, kShift);
  }
  for (const TDrawnHole& hole : holes) {
    cv::circle(art, ArtPoint(hole.x, hole.y), int(hole.diameter / 2 * kArtPixelsPerMm * (1 << kShift)),
               cv::Scalar(16, 15, 14), cv::FILLED, cv::LINE_AA, kShift);
  }
  for (const TDrawnHole& blob : blobs) {
    const double half = blob.diameter / 2;
    cv::rectangle(art, ArtPoint(blob.x - half, blob.y - half), ArtPoint(blob.x + half, blob.y + half),
                  cv::Scalar(28, 28, 30), cv::FILLED, cv::LINE_AA, kShift);
  }
  return art;
}

// A camera over the board: turned, tilted about the board's x axis, mirrored when it
// looks from below, at `pixelsPerMm` in the middle of a `size` photo.
cv::Matx33d Camera(double turnDegrees, double tiltDegrees, bool fromBelow, double pixelsPerMm, cv::Size size) {
  const double turn = turnDegrees * std::numbers::pi / 180, tilt = tiltDegrees * std::numbers::pi / 180;
  const cv::Matx33d centre(1, 0, -kBoardWidthMm / 2, 0, 1, -kBoardHeightMm / 2, 0, 0, 1);
  const cv::Matx33d mirror(fromBelow ? -1 : 1, 0, 0, 0, 1, 0, 0, 0, 1);
  // A tilt about x shortens y and makes the far side smaller.
  const cv::Matx33d slant(1, 0, 0, 0, std::cos(tilt), 0, 0, std::sin(tilt) / 150, 1);
  const cv::Matx33d rotate(std::cos(turn), -std::sin(turn), 0, std::sin(turn), std::cos(turn), 0, 0, 0, 1);
  const cv::Matx33d toPhoto(pixelsPerMm, 0, size.width / 2.0, 0, pixelsPerMm, size.height / 2.0, 0, 0, 1);
  return toPhoto * rotate * slant * mirror * centre;
}

// The photo: the art carried through `boardToPhoto` onto a brown table.
cv::Mat Photograph(const cv::Mat& art, const cv::Matx33d& boardToPhoto, cv::Size size) {
  const cv::Matx33d artToBoard(1 / kArtPixelsPerMm, 0, 0.5 / kArtPixelsPerMm, 0, 1 / kArtPixelsPerMm,
                               0.5 / kArtPixelsPerMm, 0, 0, 1);
  cv::Mat photo;
  cv::warpPerspective(art, photo, cv::Mat(boardToPhoto * artToBoard), size, cv::INTER_AREA, cv::BORDER_CONSTANT,
                      cv::Scalar(112, 100, 86));
  return photo;
}

TAlignPicture PictureOf(const cv::Mat& photo) { return {photo.data, photo.cols, photo.rows, int(photo.step), 3}; }

cv::Point2d Apply(const cv::Matx33d& h, cv::Point2d p) {
  const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1);
  return {q[0] / q[2], q[1] / q[2]};
}

// The worst distance, in A's pixels, between where a hole truly lies in A and where
// the result carries B's view of it.
double WorstError(const TAlignResult& result, const std::vector<TDrawnHole>& holes, const cv::Matx33d& boardToA,
                  const cv::Matx33d& boardToB) {
  const cv::Matx33d bToA(result.bToA.data());
  double worst = 0;
  for (const TDrawnHole& hole : holes) {
    const cv::Point2d inA = Apply(boardToA, {hole.x, hole.y}), inB = Apply(boardToB, {hole.x, hole.y});
    worst = std::max(worst, cv::norm(Apply(bToA, inB) - inA));
  }
  return worst;
}

// How far the found hole nearest `at` lies from it.
double NearestFound(const std::vector<TFoundHole>& found, cv::Point2d at) {
  double nearest = 1e9;
  for (const TFoundHole& f : found) nearest = std::min(nearest, cv::norm(f.centre - at));
  return nearest;
}

TEST(FindHoles, CentresToAFractionOfAPixelAndOnlyRoundDarkBlobs) {
  // Discs and slanted ellipses at sub-pixel places, a square and a long bar of the same
  // darkness, and a disc cut by the picture's edge.
  cv::Mat grey(400, 600, CV_8U, cv::Scalar(150));
  const std::vector<cv::RotatedRect> holes = {{{40.3, 50.7}, {9, 9}, 0},
                                              {{120.55, 48.2}, {20, 16}, 30},
                                              {{200.9, 150.15}, {6, 5.2}, 75},
                                              {{60.25, 140.6}, {22, 22}, 0}};
  // Each pixel (centred on whole coordinates) as dark as the share of it the ellipse
  // covers, counted on a 16 x 16 grid of points.
  for (const cv::RotatedRect& hole : holes) {
    const double a = hole.size.width / 2, b = hole.size.height / 2, t = hole.angle * std::numbers::pi / 180;
    const cv::Rect box = cv::Rect(hole.boundingRect()) & cv::Rect(0, 0, grey.cols, grey.rows);
    for (int y = box.y; y < box.y + box.height; ++y) {
      for (int x = box.x; x < box.x + box.width; ++x) {
        int inside = 0;
        for (int sy = 0; sy < 16; ++sy) {
          for (int sx = 0; sx < 16; ++sx) {
            const double dx = x - 0.5 + (sx + 0.5) / 16 - hole.center.x, dy = y - 0.5 + (sy + 0.5) / 16 - hole.center.y;
            const double u = dx * std::cos(t) + dy * std::sin(t), v = -dx * std::sin(t) + dy * std::cos(t);
            inside += u * u / (a * a) + v * v / (b * b) <= 1;
          }
        }
        grey.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>(150 - 130.0 * inside / 256);
      }
    }
  }
  cv::rectangle(grey, cv::Rect(230, 30, 14, 14), cv::Scalar(20), cv::FILLED);
  cv::rectangle(grey, cv::Rect(150, 100, 40, 5), cv::Scalar(20), cv::FILLED);
  cv::circle(grey, {596, 100}, 8, cv::Scalar(20), cv::FILLED);
  const std::vector<TFoundHole> found = FindHoles(grey);
  ASSERT_EQ(found.size(), holes.size());
  for (const cv::RotatedRect& hole : holes) {
    EXPECT_LT(NearestFound(found, cv::Point2d(hole.center)), 0.06) << "hole at " << hole.center;
  }
}

// Draws a disc of `value` into `grey`, each pixel changed by the share of it
// the disc covers (a 16 x 16 grid of points per pixel).
void DrawDisc(cv::Mat& grey, cv::Point2d centre, double radius, double value) {
  const cv::Rect box = cv::Rect(int(centre.x - radius - 2), int(centre.y - radius - 2), int(2 * radius + 5),
                                int(2 * radius + 5)) & cv::Rect(0, 0, grey.cols, grey.rows);
  for (int y = box.y; y < box.y + box.height; ++y) {
    for (int x = box.x; x < box.x + box.width; ++x) {
      int inside = 0;
      for (int sy = 0; sy < 16; ++sy) {
        for (int sx = 0; sx < 16; ++sx) {
          inside += std::hypot(x - 0.5 + (sx + 0.5) / 16 - centre.x, y - 0.5 + (sy + 0.5) / 16 - centre.y) <= radius;
        }
      }
      float& pixel = grey.at<float>(y, x);
      pixel += float((value - pixel) * inside / 256);
    }
  }
}

TEST(FindHoles, ViasOfTwoAndAHalfPixelsInCopperRingsOrBareUnderBlurNoiseAndUnevenLight) {
  // Vias from 2.5 to 3.5 px across, half in a copper ring twice their size, half drilled
  // bare through the mask; the light falls off by half across the picture, the lens blurs
  // by about a pixel and the sensor adds noise. Each is found, centred to a quarter pixel,
  // and nothing else is.
  cv::Mat art(300, 500, CV_32F, cv::Scalar(90));
  std::vector<cv::Point2d> vias;
  std::mt19937 random(3);
  std::uniform_real_distribution<double> fraction(0, 1);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 8; ++column) {
      const cv::Point2d centre(40 + 55 * column + fraction(random), 40 + 65 * row + fraction(random));
      const double radius = 1.25 + 0.5 * fraction(random);
      if (row % 2 == 0) DrawDisc(art, centre, 2 * radius + 0.5, 200);
      DrawDisc(art, centre, radius, 20);
      vias.push_back(centre);
    }
  }
  // Not vias: the mask showing through a short gap between two tracks, and a pad's dark
  // edge.
  art(cv::Rect(40, 270, 200, 6)).setTo(200);
  art(cv::Rect(40, 279, 200, 6)).setTo(200);
  art(cv::Rect(300, 268, 6, 6)).setTo(200);
  art(cv::Rect(306, 268, 3, 6)).setTo(20);
  for (int x = 0; x < art.cols; ++x) art.col(x) *= 1.0 - 0.5 * x / art.cols;
  cv::GaussianBlur(art, art, cv::Size(0, 0), 0.6);
  cv::Mat noise(art.size(), CV_32F);
  cv::randn(noise, 0, 2.5);
  cv::Mat grey;
  cv::Mat(art + noise).convertTo(grey, CV_8U);
  const std::vector<TFoundHole> found = FindHoles(grey);
  EXPECT_EQ(found.size(), vias.size());
  for (const cv::Point2d& via : vias) {
    EXPECT_LT(NearestFound(found, via), 0.25) << "via at " << via;
  }
}

TEST(FindHoles, AHoleBetweenWhiteLegendAndDarkMaskIsCentredOnItsEdge) {
  // Holes astride the edge of a stripe of white legend over the darker mask: most of the
  // ring round each is legend, yet the mask beside it is no part of the hole.
  cv::Mat art(600, 600, CV_32F, cv::Scalar(115));
  const struct {
    double stripeTop, stripeBottom;  // rows
    cv::Point2d centre;
    double radius;
  } cases[] = {{100, 116, {100.3, 114.6}, 3.0},   {100, 116, {250.7, 113.9}, 4.5},
               {300, 316, {400.2, 301.4}, 4.0},   {300, 316, {500.55, 302.2}, 6.0},
               {450, 466, {120.45, 464.3}, 2.5}, {450, 466, {300.8, 451.7}, 5.0}};
  for (const auto& c : cases) {
    art(cv::Range(int(c.stripeTop), int(c.stripeBottom)), cv::Range(int(c.centre.x) - 40, int(c.centre.x) + 40)).setTo(215);
  }
  for (const auto& c : cases) DrawDisc(art, c.centre, c.radius, 25);
  cv::GaussianBlur(art, art, cv::Size(0, 0), 0.6);
  cv::Mat grey;
  art.convertTo(grey, CV_8U);
  const std::vector<TFoundHole> found = FindHoles(grey);
  EXPECT_EQ(found.size(), std::size(cases));
  for (const auto& c : cases) {
    EXPECT_LT(NearestFound(found, c.centre), 0.2) << "hole of radius " << c.radius << " at " << c.centre;
  }
}

TEST(FindHoles, AHoleJoinedByADarkerPatchOfSurfaceIsCentredOnTheHole) {
  // Holes each inside a wider patch of shadowed mask, a little darker than the board and
  // dark enough to be taken in with the hole, off to one side, and the patch ringed by
  // bright copper: all round, the ring beyond the blob is as bright as the board.
  cv::Mat art(400, 600, CV_32F, cv::Scalar(150));
  const struct {
    cv::Point2d hole;
    double radius;
    cv::Point2d patchOffset;
  } cases[] = {{{150.3, 200.6}, 10, {0, -4}}, {{300.7, 190.2}, 8, {3, 2}}, {{450.45, 210.8}, 7, {-3.5, 0}}};
  for (const auto& c : cases) {
    DrawDisc(art, c.hole + c.patchOffset, c.radius + cv::norm(c.patchOffset) + 3, 165);
    DrawDisc(art, c.hole + c.patchOffset, c.radius + cv::norm(c.patchOffset), 105);
    DrawDisc(art, c.hole, c.radius, 25);
  }
  cv::GaussianBlur(art, art, cv::Size(0, 0), 0.6);
  cv::Mat grey;
  art.convertTo(grey, CV_8U);
  const std::vector<TFoundHole> found = FindHoles(grey);
  EXPECT_EQ(found.size(), std::size(cases));
  for (const auto& c : cases) {
    EXPECT_LT(NearestFound(found, c.hole), 0.2) << "hole of radius " << c.radius << " at " << c.hole;
  }
}

TEST(FindHoles, ALargeColourPhotoIsSearchedReducedAndCentredAtFullResolution) {
  // A photo large enough to be searched on a reduced copy, read in bands: holes from
  // 3 to 30 px across, some on the edges between bands, each centred to what the full
  // resolution gives, whatever the copy showed.
  cv::Mat art(2600, 2400, CV_32F, cv::Scalar(170));
  std::vector<std::pair<cv::Point2d, double>> holes;
  const std::vector<double> rows = {100.3, 255.6, 512.2, 767.8, 1024.5, 1536.4, 2300.7};
  const std::vector<double> radii = {1.5, 2.6, 4.3, 7.7, 15};
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t k = 0; k < radii.size(); ++k) {
      const cv::Point2d centre(200 + 400 * k + 0.37 * double(r), rows[r]);
      DrawDisc(art, centre, radii[k], 25);
      holes.emplace_back(centre, radii[k]);
    }
  }
  cv::Mat grey, rgb;
  art.convertTo(grey, CV_8U);
  cv::cvtColor(grey, rgb, cv::COLOR_GRAY2RGB);
  const std::vector<TFoundHole> found = FindHoles(rgb);
  EXPECT_EQ(found.size(), holes.size());
  for (const auto& [centre, radius] : holes) {
    EXPECT_LT(NearestFound(found, centre), radius < 2 ? 0.25 : 0.06) << "hole of radius " << radius << " at " << centre;
  }
}

TEST(FindHoles, NothingInAPlainOrNoisyPicture) {
  cv::Mat grey(120, 160, CV_8U, cv::Scalar(90));
  EXPECT_TRUE(FindHoles(grey).empty());
  cv::Mat noise(120, 160, CV_8U);
  cv::randn(noise, 90, 3);
  EXPECT_TRUE(FindHoles(noise).empty());
}

// Plated holes in a grid from `first`, 70 px apart: a gold ring round a dark drill.
void DrawPlatedHoles(cv::Mat& photo, cv::Point first, int columns, int rows) {
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const cv::Point centre = first + cv::Point(70 * column, 70 * row);
      cv::circle(photo, centre, 9, cv::Scalar(214, 176, 96), cv::FILLED, cv::LINE_AA);
      cv::circle(photo, centre, 5, cv::Scalar(16, 15, 14), cv::FILLED, cv::LINE_AA);
    }
  }
}

// The outline round the holes found in a drawn RGB photo.
TOutlineSearch SearchOutline(const cv::Mat& photo) {
  cv::Mat grey;
  cv::cvtColor(photo, grey, cv::COLOR_RGB2GRAY);
  return FindBoardOutline(photo, FindHoles(grey));
}

TEST(FindBoardOutline, TheSilhouetteTakesInPadsAndLegendAtTheEdge) {
  // A board whose top edge is lined with gold pads and whose left edge carries a white
  // legend line, as real boards' edges often are: the silhouette follows the board's
  // edge there too, not the inner side of the pads and the line.
  cv::Mat photo(600, 800, CV_8UC3, cv::Scalar(112, 100, 86));
  const cv::Rect board(150, 120, 500, 360);
  photo(board).setTo(cv::Scalar(24, 92, 48));
  for (int x = 170; x < 620; x += 30) photo(cv::Rect(x, board.y, 20, 24)).setTo(cv::Scalar(214, 176, 96));
  photo(cv::Rect(board.x, board.y + 40, 6, 300)).setTo(cv::Scalar(236, 236, 228));
  DrawPlatedHoles(photo, {230, 200}, 6, 4);
  const std::optional<TBoardOutline> outline = SearchOutline(photo).outline;
  ASSERT_TRUE(outline);
  const std::vector<cv::Point2f> edge = {cv::Point2f(board.x - 0.5f, board.y - 0.5f),
                                         cv::Point2f(board.x + board.width - 0.5f, board.y - 0.5f),
                                         cv::Point2f(board.x + board.width - 0.5f, board.y + board.height - 0.5f),
                                         cv::Point2f(board.x - 0.5f, board.y + board.height - 0.5f)};
  double furthest = 0;
  for (const cv::Point2d& p : outline->silhouette) {
    furthest = std::max(furthest, std::abs(cv::pointPolygonTest(edge, cv::Point2f(p), true)));
  }
  EXPECT_LT(furthest, 3 * outline->tracedPixel);
}

// The distance from `p` to the nearest of the lines through a quadrilateral's sides.
double FromNearestSide(const std::array<cv::Point2d, 4>& corners, cv::Point2d p) {
  double nearest = 1e9;
  for (int k = 0; k < 4; ++k) {
    const cv::Point2d a = corners[k], d = corners[(k + 1) % 4] - a;
    nearest = std::min(nearest, std::abs(d.x * (p.y - a.y) - d.y * (p.x - a.x)) / cv::norm(d));
  }
  return nearest;
}

TEST(FindBoardOutline, MeasuresTheStraightSidesToAFractionOfAPixelPastWhatCoversThem) {
  // A tilted board, a connector standing out over its top edge and a nut against its
  // right side: every edge point kept lies on the board's true side, none on the
  // connector's or the nut's edge.
  const cv::Size size(1200, 900);
  const cv::Matx33d boardToPhoto = Camera(8, 15, false, 9, size);
  cv::Mat photo = Photograph(DrawFace(ScatteredHoles(3, 40)), boardToPhoto, size);
  std::vector<cv::Point> connector;
  for (const cv::Point2d& mm : {cv::Point2d(30, -4), cv::Point2d(48, -4), cv::Point2d(48, 6), cv::Point2d(30, 6)}) {
    connector.emplace_back(Apply(boardToPhoto, mm));
  }
  cv::fillConvexPoly(photo, connector, cv::Scalar(70, 70, 76), cv::LINE_AA);
  // The nut (25 px across, 9 px to the mm) lies a few pixels off the side.
  cv::circle(photo, cv::Point(Apply(boardToPhoto, {kBoardWidthMm + 25 / 9.0 + 0.3, 35})), 25,
             cv::Scalar(176, 176, 182), cv::FILLED, cv::LINE_AA);
  const std::optional<TBoardOutline> outline = SearchOutline(photo).outline;
  ASSERT_TRUE(outline);
  const std::array<cv::Point2d, 4> sides = {Apply(boardToPhoto, {0, 0}), Apply(boardToPhoto, {kBoardWidthMm, 0}),
                                            Apply(boardToPhoto, {kBoardWidthMm, kBoardHeightMm}),
                                            Apply(boardToPhoto, {0, kBoardHeightMm})};
  ASSERT_EQ(outline->straightSides.size(), 4u);
  for (const std::vector<cv::Point2d>& side : outline->straightSides) {
    EXPECT_GE(side.size(), 24u);
    // The drawn photo's edge is itself resampled from the art without averaging, a few
    // tenths of a pixel rough.
    for (const cv::Point2d& p : side) EXPECT_LT(FromNearestSide(sides, p), 0.35) << p;
  }
}

TEST(FindBoardOutline, ARoundBoardHasNoStraightSides) {
  cv::Mat photo(600, 800, CV_8UC3, cv::Scalar(112, 100, 86));
  cv::circle(photo, {400, 300}, 250, cv::Scalar(24, 92, 48), cv::FILLED, cv::LINE_AA);
  DrawPlatedHoles(photo, {290, 200}, 4, 4);
  const std::optional<TBoardOutline> outline = SearchOutline(photo).outline;
  ASSERT_TRUE(outline);
  EXPECT_TRUE(outline->straightSides.empty());
}

// Why no outline was found is told apart: a board cut by the photo's edge is not wholly
// in the photo, but a table lit into the board's own colour runs to every edge, and
// nothing there says the board is partly out of view.
struct TOutlineCase {
  const char* name;
  cv::Rect board;
  cv::Scalar table;
  TOutlineMiss miss;
};

class OutlineMisses : public ::testing::TestWithParam<TOutlineCase> {};

TEST_P(OutlineMisses, SayWhyNoOutlineShows) {
  const TOutlineCase& c = GetParam();
  cv::Mat photo(600, 800, CV_8UC3, c.table);
  photo(c.board & cv::Rect(0, 0, photo.cols, photo.rows)).setTo(cv::Scalar(24, 92, 48));
  DrawPlatedHoles(photo, {230, 200}, 6, 4);
  const TOutlineSearch search = SearchOutline(photo);
  EXPECT_EQ(search.miss, c.miss);
  EXPECT_EQ(search.outline.has_value(), c.miss == TOutlineMiss::None);
}

INSTANTIATE_TEST_SUITE_P(
    FindBoardOutline, OutlineMisses,
    ::testing::Values(TOutlineCase{"whollyInThePhoto", {150, 120, 500, 360}, {112, 100, 86}, TOutlineMiss::None},
                      TOutlineCase{"cutByTheRightEdge", {150, 120, 700, 360}, {112, 100, 86}, TOutlineMiss::CutByEdge},
                      TOutlineCase{"tableOfTheBoardsColour", {150, 120, 500, 360}, {24, 92, 48}, TOutlineMiss::EveryEdge}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefineOnHoles, RecoversAMirroredTurnedMappingPastHolesOnOneFaceOnly) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> coordinate(50, 950);
  const cv::Matx33d truth = cv::Matx33d(-0.9, 0.3, 980, 0.25, 0.95, 20, 1e-5, -2e-5, 1);
  std::vector<TFoundHole> a, b;
  for (int i = 0; i < 200; ++i) {
    const cv::Point2d inB(coordinate(random), coordinate(random));
    b.push_back({inB, 3, 3});
    a.push_back({Apply(truth, inB), 3, 3});
  }
  // Holes that only one face shows, some right beside a shared one.
  for (int i = 0; i < 60; ++i) a.push_back({{coordinate(random), coordinate(random)}, 3, 3});
  for (int i = 0; i < 20; ++i) b.push_back({b[i].centre + cv::Point2d(2.5, 0), 3, 3});
  const cv::Matx33d start = cv::Matx33d(1, 0, 15, 0, 1, -12, 0, 0, 1) * truth;
  const THoleFit fit = RefineOnHoles(a, b, start, 40);
  ASSERT_TRUE(fit.found);
  EXPECT_GE(fit.pairs.size(), 195u);
  EXPECT_LT(fit.worst, 0.01);
  for (const cv::Point2d p : {cv::Point2d(0, 0), cv::Point2d(1000, 1000), cv::Point2d(0, 1000)}) {
    EXPECT_LT(cv::norm(Apply(fit.bToA, p) - Apply(truth, p)), 0.01);
  }
}

struct TAlignCase {
  const char* name;
  double turnB;
  double tiltA, tiltB;
  double scaleB;
  bool mirrored;
};

class AlignCases : public ::testing::TestWithParam<TAlignCase> {};

TEST_P(AlignCases, PutsEverySharedHoleOnItsPartner) {
  const TAlignCase& c = GetParam();
  const std::vector<TDrawnHole> holes = ScatteredHoles(11, 60);
  const cv::Size sizeA(1200, 900), sizeB(int(1200 * c.scaleB), int(900 * c.scaleB));
  const cv::Matx33d boardToA = Camera(3, c.tiltA, false, 9, sizeA);
  const cv::Matx33d boardToB = Camera(c.turnB, c.tiltB, c.mirrored, 9 * c.scaleB, sizeB);
  // Component bodies on A's face beside some holes: dark blobs B does not share.
  std::vector<TDrawnHole> bodies;
  for (size_t i = 4; i < holes.size(); i += 7) bodies.push_back({holes[i].x + 1.2, holes[i].y, 1.0});
  const cv::Mat a = Photograph(DrawFace(holes, bodies), boardToA, sizeA);
  const cv::Mat b = Photograph(DrawFace(holes), boardToB, sizeB);
  const TAlignResult result = Align(PictureOf(a), PictureOf(b), std::nullopt);
  ASSERT_TRUE(result.aligned) << result.reason;
  EXPECT_GE(result.holes.size(), holes.size() * 8 / 10);
  EXPECT_LT(WorstError(result, holes, boardToA, boardToB), 0.5);
  EXPECT_LT(result.worstResidual, 0.5);
  ASSERT_TRUE(result.boardInA.has_value());
  // The outline's corners lie on the board's.
  const std::array<cv::Point2d, 4> board = {Apply(boardToA, {0, 0}), Apply(boardToA, {kBoardWidthMm, 0}),
                                            Apply(boardToA, {kBoardWidthMm, kBoardHeightMm}),
                                            Apply(boardToA, {0, kBoardHeightMm})};
  for (const TAlignPoint& corner : *result.boardInA) {
    double nearest = 1e9;
    for (const cv::Point2d& truth : board) nearest = std::min(nearest, cv::norm(truth - cv::Point2d(corner.x, corner.y)));
    EXPECT_LT(nearest, 4.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Align, AlignCases,
                         ::testing::Values(TAlignCase{"straight", 0, 0, 0, 1, false},
                                           TAlignCase{"mirrored", 0, 0, 0, 1, true},
                                           TAlignCase{"mirroredTurned", 137, 0, 0, 1, true},
                                           TAlignCase{"tilted", -70, 20, -15, 1, true},
                                           TAlignCase{"halfResolution", 200, 10, 5, 0.5, true},
                                           TAlignCase{"twiceResolution", 90, 5, 12, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Align, RefinesRoughHandlesAndKeepsPerfectOnes) {
  const std::vector<TDrawnHole> holes = ScatteredHoles(3, 50);
  const cv::Size size(1200, 900);
  const cv::Matx33d boardToA = Camera(0, 10, false, 9, size), boardToB = Camera(40, 10, true, 9, size);
  const cv::Mat a = Photograph(DrawFace(holes), boardToA, size), b = Photograph(DrawFace(holes), boardToB, size);
  auto startAt = [&](double error) {
    TAlignStart start;
    const cv::Point2d corners[4] = {{0, 0}, {kBoardWidthMm, 0}, {kBoardWidthMm, kBoardHeightMm}, {0, kBoardHeightMm}};
    for (int k = 0; k < 4; ++k) {
      const cv::Point2d inA = Apply(boardToA, corners[k]), inB = Apply(boardToB, corners[k]);
      start.inA[k] = {inA.x, inA.y};
      start.inB[k] = {inB.x + error * (k % 2 ? 1 : -1), inB.y + error};
    }
    return start;
  };
  const TAlignResult refined = Align(PictureOf(a), PictureOf(b), startAt(12));
  ASSERT_TRUE(refined.aligned) << refined.reason;
  EXPECT_FALSE(refined.startKept);
  EXPECT_LT(WorstError(refined, holes, boardToA, boardToB), 0.5);
  // Refining keeps the user's frame: the outline is not offered.
  EXPECT_FALSE(refined.boardInA.has_value());

  const TAlignResult kept = Align(PictureOf(a), PictureOf(b), startAt(0));
  ASSERT_TRUE(kept.aligned) << kept.reason;
  EXPECT_TRUE(kept.startKept);
}

// The photo a lens makes of `pinhole` (what a pinhole camera saw): each pixel takes the
// colour the lens's inverse points it to.
cv::Mat ThroughLens(const cv::Mat& pinhole, const TLens& lens) {
  cv::Mat mapX(pinhole.size(), CV_32F), mapY(pinhole.size(), CV_32F);
  for (int y = 0; y < pinhole.rows; ++y) {
    for (int x = 0; x < pinhole.cols; ++x) {
      const TLensPoint source = lens.Undistort({double(x), double(y)});
      mapX.at<float>(y, x) = float(source.x);
      mapY.at<float>(y, x) = float(source.y);
    }
  }
  cv::Mat photo;
  cv::remap(pinhole, photo, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(112, 100, 86));
  return photo;
}

// `count` holes scattered over the middle of the board alone (a fifth of its size from
// each edge), well apart.
std::vector<TDrawnHole> HolesInTheMiddle(uint32_t seed, int count) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> x(0.3 * kBoardWidthMm, 0.7 * kBoardWidthMm),
      y(0.3 * kBoardHeightMm, 0.7 * kBoardHeightMm);
  std::vector<TDrawnHole> holes;
  while (int(holes.size()) < count) {
    const TDrawnHole hole{x(random), y(random), random() % 3 == 0 ? 1.0 : 0.6};
    bool clear = true;
    for (const TDrawnHole& other : holes) clear = clear && std::hypot(hole.x - other.x, hole.y - other.y) > 2 + other.diameter;
    if (clear) holes.push_back(hole);
  }
  return holes;
}

struct TLensCase {
  const char* name;
  std::vector<TDrawnHole> holes;
  // Whether the holes reach the board's corners, so that the mapping is held there too.
  bool holesAtTheCorners;
};

class StrongLens : public ::testing::TestWithParam<TLensCase> {};

// A strong barrel on A and pincushion on B, where the holes alone barely see the lens:
// only in the board's middle, or few (too few to measure a lens from alone). The
// board's straight sides measure it, and B's view of every hole lies on A's, and of the
// board's corners too where holes hold the mapping there.
TEST_P(StrongLens, TheBoardsStraightSidesMeasureTheLensTheHolesBarelySee) {
  const std::vector<TDrawnHole>& holes = GetParam().holes;
  const cv::Size size(1600, 1200);
  const cv::Matx33d boardToA = Camera(3, 10, false, 11, size), boardToB = Camera(195, 12, true, 11, size);
  const TLens lensA({-0.04, 0}, size.width, size.height), lensB({0.04, 0}, size.width, size.height);
  const cv::Mat a = ThroughLens(Photograph(DrawFace(holes), boardToA, size), lensA);
  const cv::Mat b = ThroughLens(Photograph(DrawFace(holes), boardToB, size), lensB);
  const TAlignResult result = Align(PictureOf(a), PictureOf(b), std::nullopt);
  ASSERT_TRUE(result.aligned) << result.reason;
  const auto trueError = [&](cv::Point2d mm) {
    const cv::Point2d pinholeA = Apply(boardToA, mm), pinholeB = Apply(boardToB, mm);
    const TLensPoint inA = lensA.Distort({pinholeA.x, pinholeA.y}), inB = lensB.Distort({pinholeB.x, pinholeB.y});
    const TAlignPoint mapped = MapBToA(result, {inB.x, inB.y});
    return std::hypot(mapped.x - inA.x, mapped.y - inA.y);
  };
  std::vector<double> errors;
  for (const TDrawnHole& hole : holes) errors.push_back(trueError({hole.x, hole.y}));
  std::sort(errors.begin(), errors.end());
  EXPECT_LE(errors[errors.size() / 2], 0.1);
  EXPECT_LE(errors.back(), 0.3);
  if (GetParam().holesAtTheCorners) {
    for (const cv::Point2d corner : {cv::Point2d(0, 0), cv::Point2d(kBoardWidthMm, 0),
                                     cv::Point2d(kBoardWidthMm, kBoardHeightMm), cv::Point2d(0, kBoardHeightMm)}) {
      EXPECT_LE(trueError(corner), 0.5) << corner;
    }
  }
  EXPECT_NEAR(result.lensA.Terms().k1, -0.04, 0.003);
  EXPECT_NEAR(result.lensB.Terms().k1, 0.04, 0.003);
}

INSTANTIATE_TEST_SUITE_P(Align, StrongLens,
                         ::testing::Values(TLensCase{"holesInTheMiddle", HolesInTheMiddle(7, 30), false},
                                           TLensCase{"fewHoles", ScatteredHoles(5, 8), true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Align, SaysWhyItCannot) {
  const cv::Size size(1200, 900);
  const cv::Matx33d boardToA = Camera(0, 0, false, 9, size), boardToB = Camera(0, 0, true, 9, size);
  // Four mounting holes alone fit any mapping, the board turned half round as well.
  const std::vector<TDrawnHole> four = {{4, 4, 3.2}, {96, 4, 3.2}, {96, 56, 3.2}, {4, 56, 3.2}};
  const cv::Mat a = Photograph(DrawFace(four), boardToA, size);
  const cv::Mat b = Photograph(DrawFace(four), boardToB, size);
  EXPECT_EQ(Align(PictureOf(a), PictureOf(b), std::nullopt).reason,
            "only 4 holes show on each face, which fit any way of lining them up: put the handles by hand");

  // Five holes, no symmetry: too few to trust.
  const std::vector<TDrawnHole> five = {{4, 4, 3.2}, {96, 4, 3.2}, {96, 56, 3.2}, {30, 50, 1}, {70, 20, 1}};
  const cv::Mat a5 = Photograph(DrawFace(five), boardToA, size), b5 = Photograph(DrawFace(five), boardToB, size);
  EXPECT_EQ(Align(PictureOf(a5), PictureOf(b5), std::nullopt).reason,
            "the faces share too few holes (5; at least 6 are needed)");

  // Two different boards of the same size and shape.
  const cv::Mat one = Photograph(DrawFace(ScatteredHoles(21, 60)), boardToA, size);
  const cv::Mat other = Photograph(DrawFace(ScatteredHoles(22, 60)), boardToB, size);
  EXPECT_EQ(Align(PictureOf(one), PictureOf(other), std::nullopt).reason,
            "Images A and B do not seem to show two faces of one board: no way of laying one on the other puts even "
            "a fifth of the holes on holes");
  EXPECT_EQ(Align(PictureOf(one), PictureOf(one.clone()), std::nullopt).reason,
            "Images A and B are the same picture: load the photo of the other face as B");

  const cv::Mat blank(size, CV_8UC3, cv::Scalar(24, 92, 48));
  EXPECT_EQ(Align(PictureOf(a), PictureOf(blank), std::nullopt).reason, "Image B: no holes found");
  const TAlignResult stopped = Align(PictureOf(a5), PictureOf(b5), std::nullopt, [](float) { return false; });
  EXPECT_FALSE(stopped.aligned);
  EXPECT_EQ(stopped.reason, "stopped");
}

// A protoboard: a regular grid of holes on a rectangle, the same turned half round or
// mirrored either way. Every way that fits is offered, best first, for the user to choose.
TEST(Align, OffersEveryWayASymmetricBoardFits) {
  std::vector<TDrawnHole> grid;
  for (int column = 0; column < 7; ++column) {
    for (int row = 0; row < 4; ++row) grid.push_back({20 + 10.0 * column, 15 + 10.0 * row, 1.0});
  }
  const cv::Size size(1200, 900);
  const cv::Matx33d boardToA = Camera(0, 0, false, 9, size), boardToB = Camera(25, 5, true, 9, size);
  const cv::Mat a = Photograph(DrawFace(grid), boardToA, size), b = Photograph(DrawFace(grid), boardToB, size);
  const TAlignResult result = Align(PictureOf(a), PictureOf(b), std::nullopt);
  ASSERT_TRUE(result.aligned) << result.reason;
  ASSERT_GE(result.ways.size(), 2u);
  EXPECT_EQ(result.ways.front().bToA, result.bToA);
  bool truthOffered = false;
  for (size_t i = 0; i < result.ways.size(); ++i) {
    const TAlignResult& way = result.ways[i];
    EXPECT_TRUE(way.aligned);
    EXPECT_TRUE(way.ways.empty());
    EXPECT_GE(way.holes.size(), grid.size() * 8 / 10) << "way " << i;
    truthOffered = truthOffered || WorstError(way, grid, boardToA, boardToB) < 0.5;
    // Each way puts B's board somewhere else on A's: its first corner lands elsewhere.
    const cv::Point2d corner = Apply(boardToB, {0, 0});
    for (size_t j = 0; j < i; ++j) {
      const TAlignPoint one = MapBToA(way, {corner.x, corner.y}), other = MapBToA(result.ways[j], {corner.x, corner.y});
      EXPECT_GT(std::hypot(one.x - other.x, one.y - other.y), 100) << "ways " << j << " and " << i;
    }
  }
  EXPECT_TRUE(truthOffered);

  // A board that fits one way only offers none.
  const std::vector<TDrawnHole> scattered = ScatteredHoles(5, 30);
  const TAlignResult single = Align(PictureOf(Photograph(DrawFace(scattered), boardToA, size)),
                                    PictureOf(Photograph(DrawFace(scattered), boardToB, size)), std::nullopt);
  ASSERT_TRUE(single.aligned) << single.reason;
  EXPECT_TRUE(single.ways.empty());
}

// Evidence a mapping was not fitted to: B's holes are A's under `truth`, a row of them
// evenly spaced, the rest scattered; the board's silhouette is a rectangle round them.
class MappingCheck : public ::testing::Test {
protected:
  static constexpr double kPitch = 25;
  const cv::Matx33d truth = cv::Matx33d(-1, 0, 1000, 0, 1, 0, 0, 0, 1);  // B mirrored
  const cv::Size size{1000, 800};
  std::vector<TFoundHole> a, b;
  std::optional<TBoardOutline> outlineA, outlineB;

  void SetUp() override {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(150, 850), y(300, 650);
    for (int i = 0; i < 12; ++i) a.push_back({{200 + kPitch * i, 200}, 3, 3});
    for (int i = 0; i < 40; ++i) a.push_back({{x(random), y(random)}, 3, 3});
    for (const TFoundHole& hole : a) b.push_back({Apply(truth.inv(), hole.centre), 3, 3});
    outlineA = Rectangle({100, 100}, {900, 700});
    outlineB = Rectangle(Apply(truth.inv(), {100, 100}), Apply(truth.inv(), {900, 700}));
  }

  static TBoardOutline Rectangle(cv::Point2d from, cv::Point2d to) {
    TBoardOutline outline;
    const double left = std::min(from.x, to.x), right = std::max(from.x, to.x);
    const double top = std::min(from.y, to.y), bottom = std::max(from.y, to.y);
    outline.corners = {cv::Point2d(left, top), {right, top}, {right, bottom}, {left, bottom}};
    for (int k = 0; k < 4; ++k) {
      for (int step = 0; step < 100; ++step) {
        outline.silhouette.push_back(outline.corners[k] + (outline.corners[(k + 1) % 4] - outline.corners[k]) * (step / 100.0));
      }
    }
    outline.tracedPixel = 2;
    return outline;
  }

  TMappingEvidence Evidence(const cv::Matx33d& bToA) const {
    return GatherEvidence({a, size, outlineA}, {b, size, outlineB}, bToA);
  }
};

TEST_F(MappingCheck, ARightMappingIsProvenOnEveryHole) {
  const TMappingEvidence evidence = Evidence(truth);
  EXPECT_EQ(evidence.pairs.size(), a.size());
  EXPECT_DOUBLE_EQ(evidence.share, 1.0);
  ASSERT_TRUE(evidence.outlineAgreement.has_value());
  EXPECT_GT(*evidence.outlineAgreement, 0.99);
  EXPECT_EQ(Doubt(evidence), "");
}

TEST_F(MappingCheck, AWrongMappingThatFitsItsOwnHolesIsRefused) {
  // Shifted one pitch along the row: eleven of its holes fit exactly, as they would the
  // fit that chose them, but the scattered holes land on nothing.
  const cv::Matx33d shifted = cv::Matx33d(1, 0, kPitch, 0, 1, 0, 0, 0, 1) * truth;
  const std::vector<THolePair> row = PairHoles(a, b, shifted, 1.0);
  ASSERT_GE(row.size(), 11u);
  for (const THolePair& pair : row) EXPECT_LT(pair.residual, 1e-9);
  const TMappingEvidence evidence = Evidence(shifted);
  EXPECT_LT(evidence.share, 0.34);
  EXPECT_EQ(Doubt(evidence), "only " + std::to_string(evidence.pairs.size()) + " of 52 holes land on holes of the "
                             "other face; put the handles roughly on the same four features of each face and align again");
}

TEST_F(MappingCheck, HolesThatAgreeAreRefusedWhenTheOutlinesDisagree) {
  // A grid of holes fits itself shifted by a pitch; the board's edge does not.
  a.clear();
  for (int row = 0; row < 10; ++row) {
    for (int column = 0; column < 20; ++column) a.push_back({{200 + kPitch * column, 250 + kPitch * row}, 3, 3});
  }
  b.clear();
  for (const TFoundHole& hole : a) b.push_back({Apply(truth.inv(), hole.centre), 3, 3});
  const cv::Matx33d shifted = cv::Matx33d(1, 0, 2 * kPitch, 0, 1, 0, 0, 0, 1) * truth;
  const TMappingEvidence evidence = Evidence(shifted);
  EXPECT_GT(evidence.share, 0.8);
  ASSERT_TRUE(evidence.outlineAgreement.has_value());
  EXPECT_EQ(Doubt(evidence).rfind("the holes agree but B's outline does not land on A's", 0), 0u) << Doubt(evidence);
  EXPECT_EQ(Doubt(Evidence(truth)), "");
}

TEST_F(MappingCheck, ReportsEveryPairedHoleUntrimmed) {
  // Three holes of B lie 2.5 px off, as a lens or a bent board would put them.
  for (size_t i = 20; i < 23; ++i) b[i].centre += cv::Point2d(0, 2.5);
  const TMappingEvidence evidence = Evidence(truth);
  EXPECT_EQ(evidence.pairs.size(), a.size());
  EXPECT_NEAR(evidence.worst, 2.5, 1e-9);
  EXPECT_NEAR(evidence.median, 0, 1e-9);
}

TEST_F(MappingCheck, FewHolesNeedTheOutline) {
  a.resize(8);
  b.resize(8);
  EXPECT_EQ(Doubt(Evidence(truth)), "");
  outlineB.reset();
  const TMappingEvidence unconfirmed = Evidence(truth);
  EXPECT_FALSE(unconfirmed.outlineAgreement.has_value());
  EXPECT_EQ(Doubt(unconfirmed).rfind("only 8 shared holes and no whole outline to confirm them", 0), 0u);
  // Four fit any mapping, whatever the outline says.
  a.resize(4);
  b.resize(4);
  outlineB = Rectangle(Apply(truth.inv(), {100, 100}), Apply(truth.inv(), {900, 700}));
  EXPECT_EQ(Doubt(Evidence(truth)),
            "only 4 holes line up on both faces, which fit any way of lining them up: put the handles by hand");
}

}  // namespace
