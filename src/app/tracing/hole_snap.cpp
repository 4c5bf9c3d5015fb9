#include "app/tracing/hole_snap.h"

#include <algorithm>
#include <cmath>

#include "align/hole_near.h"
#include "app/app_state.h"
#include "app/blend_view/detail_view.h"
#include "app/view_transform.h"

namespace {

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
