#pragma once
// The board's outline in one photo: the region of the board's own colour around its
// holes, and the four sides fitted to it, so a rounded corner or a notch does not move
// the corners a user would choose.
#include <array>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "align/hole_finder.h"

// Corners in photo pixels, in the order they run around the outline (either way round);
// none when no four-sided board lies wholly inside the photo.
std::optional<std::array<cv::Point2d, 4>> FindBoardOutline(const cv::Mat& rgb, const std::vector<TFoundHole>& holes);
