#include "app/tracing/hole_snap.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "align/hole_finder.h"
#include "app/app_state.h"
#include "app/blend_view/detail_view.h"
#include "app/view_transform.h"

namespace {

// The finder takes holes up to a small share of the picture it is given across, and
// judges each against a neighbourhood a larger share wide: a patch this wide finds a pad's
// drill of 60 pixels across (1.6 mm on a 12-megapixel photo of a 100 mm board) with the
// board around it. Near the photo's edges it is moved inwards rather than cut.
constexpr int kPatchSide = 1024;

// The rectangle point that `mapping` takes to `target`, by Newton's steps from `start`:
// the mappings (bilinear, perspective, a lens after either) have no inverse in closed
// form, but are smooth and nearly affine over a hole's width.
std::optional<TVec2> RectangleFromPicture(const TPictureMapping& mapping, TVec2 target, TVec2 start) {
  constexpr double kStep = 0.5;
  constexpr double kClose = 1e-6;
  TVec2 r = start;
  for (int i = 0; i < 30; ++i) {
    const TVec2 p = mapping.Map(r);
    const double ex = target.x - p.x, ey = target.y - p.y;
    if (std::hypot(ex, ey) < kClose) return r;
    const TVec2 px = mapping.Map({r.x + kStep, r.y}), py = mapping.Map({r.x, r.y + kStep});
    const double a = (px.x - p.x) / kStep, b = (py.x - p.x) / kStep, c = (px.y - p.y) / kStep, d = (py.y - p.y) / kStep;
    const double det = a * d - b * c;
    if (det == 0) return std::nullopt;
    r = {r.x + (d * ex - b * ey) / det, r.y + (a * ey - c * ex) / det};
  }
  return std::nullopt;
}

}  // namespace

std::optional<cv::Point2d> HoleCentreNear(const cv::Mat& picture, cv::Point2d at, double reach) {
  const auto start = [](double centre, int size) {
    return std::clamp(static_cast<int>(std::lround(centre)) - kPatchSide / 2, 0, std::max(0, size - kPatchSide));
  };
  const cv::Rect patch = cv::Rect(start(at.x, picture.cols), start(at.y, picture.rows), kPatchSide, kPatchSide) &
                         cv::Rect(0, 0, picture.cols, picture.rows);
  if (patch.empty()) return std::nullopt;
  cv::Mat grey;
  if (picture.channels() == 1) {
    grey = picture(patch);
  } else {
    cv::cvtColor(picture(patch), grey, picture.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
  }
  std::optional<cv::Point2d> nearest;
  double nearestDistance = reach;
  for (const TFoundHole& hole : FindHoles(grey)) {
    const cv::Point2d centre = hole.centre + cv::Point2d(patch.x, patch.y);
    const double distance = cv::norm(centre - at);
    if (distance <= nearestDistance) {
      nearest = centre;
      nearestDistance = distance;
    }
  }
  return nearest;
}

std::optional<TTracePoint> HoleCentreOnFace(TFace face, TTracePoint at, double reach) {
  const int slot = face == TFace::A ? 0 : 1;
  if (!app.fullPictures[slot]) return std::nullopt;
  const TPixmap& photo = app.fullPictures[slot]->Base();
  bool perspectiveUsed = false;
  const TPictureMapping mapping = SlotRectangleToPicture(slot, perspectiveUsed);
  const TVec2 onPhoto = mapping.Map({at.x, at.y});
  // The reach as photo pixels there: the frame's pixel is stretched by the mapping's scale.
  const TVec2 right = mapping.Map({at.x + 1, at.y}), down = mapping.Map({at.x, at.y + 1});
  const double scale = std::sqrt(std::abs((right.x - onPhoto.x) * (down.y - onPhoto.y) -
                                          (down.x - onPhoto.x) * (right.y - onPhoto.y)));
  const cv::Mat picture(photo.height, photo.width, photo.HasAlpha() ? CV_8UC4 : CV_8UC3,
                        const_cast<uint8_t*>(photo.pixels.data()), static_cast<size_t>(photo.pitch));
  const auto hole = HoleCentreNear(picture, {onPhoto.x, onPhoto.y}, reach * scale);
  if (!hole) return std::nullopt;
  const auto back = RectangleFromPicture(mapping, {hole->x, hole->y}, {at.x, at.y});
  if (!back) return std::nullopt;
  return TTracePoint{back->x, back->y};
}
