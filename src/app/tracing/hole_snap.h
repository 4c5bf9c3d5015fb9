#pragma once
// A via dropped on a drilled hole lands on the hole's centre: the hole finder that Align
// uses looks at the traced face's photo around the click, so the via sits where the drill
// is to a fraction of a photo pixel, not where the click happened to fall.
#include <optional>

#include <opencv2/core.hpp>

#include "tracing/traces.h"

// The centre of the hole nearest `at` (pixels of `picture`, RGB, RGBA or grey) within
// `reach` pixels of it, looked for in a patch of the picture about `at` large enough for
// a through-hole pad's drill; nullopt when there is none.
std::optional<cv::Point2d> HoleCentreNear(const cv::Mat& picture, cv::Point2d at, double reach);

// The same on the Blend view: `at` and `reach` in the rectangle's frame, the hole looked for
// in the full-resolution photo of `face` and its centre brought back to the rectangle's
// frame; nullopt without that photo or a hole near.
std::optional<TTracePoint> HoleCentreOnFace(TFace face, TTracePoint at, double reach);
