#pragma once
// Drilled holes in one photo: small dark discs (ellipses, seen at a slant) against what
// surrounds them, with their centres to a fraction of a pixel.
#include <vector>

#include <opencv2/core.hpp>

struct TFoundHole {
  cv::Point2d centre;
  // Half the equivalent ellipse's long and short axes, in pixels.
  double majorRadius = 0;
  double minorRadius = 0;
};

// `grey` is 8-bit, one channel.
std::vector<TFoundHole> FindHoles(const cv::Mat& grey);
