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

// `photo` is 8-bit grey, RGB or RGBA. It is read a band at a time: the search holds no
// copy of it at full resolution.
std::vector<TFoundHole> FindHoles(const cv::Mat& photo);
