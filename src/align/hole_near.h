#pragma once
// A point dropped on a drilled hole by hand (a via, a corner handle) lands on the hole's
// centre: the same finder that lines the faces up looks at the photo around the point, so
// it sits where the drill is to a fraction of a pixel, not where the click happened to fall.
#include <optional>

#include <opencv2/core.hpp>

// The centre of the hole nearest `at` (pixels of `picture`, RGB, RGBA or grey) within
// `reach` pixels of it, looked for in a patch of the picture about `at` large enough for
// a through-hole pad's drill; nullopt when there is none.
std::optional<cv::Point2d> HoleCentreNear(const cv::Mat& picture, cv::Point2d at, double reach);
