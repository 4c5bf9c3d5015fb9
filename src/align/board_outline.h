#pragma once
// The board's outline in one photo: the region of the board's own colour around its
// holes, and the four sides fitted to it, so a rounded corner or a notch does not move
// the corners a user would choose.
#include <array>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "align/hole_finder.h"

struct TBoardOutline {
  // Where a user would put the handles, in photo pixels, in the order they run around
  // the outline (either way round): the corners of a four-sided board (its sides fitted
  // past rounded corners and notches), else those of the smallest rectangle around it.
  std::array<cv::Point2d, 4> corners;
  // The board's silhouette, in photo pixels, traced on a reduced copy: evidence a
  // mapping can be checked against, whatever the shape.
  std::vector<cv::Point2d> silhouette;
  // The size of one pixel of that copy, in photo pixels: how finely the silhouette is
  // known.
  double tracedPixel = 1;
  // Points along each straight side of a four-sided board, its edge measured in the photo
  // itself to a fraction of a pixel: a pinhole camera shows each side's points on one
  // line, a lens bends them. A side keeps only the points that lie on one gentle curve
  // with most of its others (not those by a tab, a connector over the edge, a shadow's
  // edge or clutter), and only when most of it does. Empty when the board has no four
  // straight sides.
  std::vector<std::vector<cv::Point2d>> straightSides;
};

// Why a photo gave no outline, so that the user hears the true cause: too few holes to
// learn the board's colour from, no region of that colour holding most of its holes, a
// region cut by the photo's edge (the board is not wholly in it), or one that runs to
// every edge of the photo (a table lit or shaded into the board's colour, or a close-up
// with no edge in view), where nothing tells board from table.
enum class TOutlineMiss { None, TooFewHoles, NoRegion, CutByEdge, EveryEdge };

struct TOutlineSearch {
  std::optional<TBoardOutline> outline;
  TOutlineMiss miss = TOutlineMiss::None;  // None exactly when the outline was found
};

TOutlineSearch FindBoardOutline(const cv::Mat& rgb, const std::vector<TFoundHole>& holes);
