/*
 * Measures how far a point lies from vias, pads and tracks, to pick an item or snap a new track
 * point, and turns typed text or one measured distance into board sizes. Points and reaches are in
 * frame pixels while item sizes are in millimetres, so picking converts the sizes through the
 * scale. Picking measures to copper outlines, whereas snapping measures to centres, track ends and
 * centre lines and needs no scale. Nothing is kept between calls, so they may come in any order.
 */
#include "tracing/picking.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr double kLargestBoardMm = 10000;

double Distance(TTracePoint a, TTracePoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Projects `p` onto the line and clamps to the segment: from (0,0) to (10,0), the point (13,4)
// gives t = 1.3, clamped to 1, so (10,0). A zero-length segment yields `a` instead of dividing by
// zero.
TTracePoint NearestOnSegment(TTracePoint p, TTracePoint a, TTracePoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  const double t = lengthSquared > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0) : 0;
  return {a.x + t * dx, a.y + t * dy};
}

bool PadOnFace(const TTracePad& pad, TFace face) {
  return pad.side == TTracePad::TSide::Through || (pad.side == TTracePad::TSide::A) == (face == TFace::A);
}

// Keeps the nearer candidate; at equal distance the one on the shown face.
void Consider(std::optional<TPick>& best, bool& bestOnShownFace, TItemRef item, double distance, bool onShownFace,
              double reach) {
  if (distance > reach) return;
  // Ties are common, since any point inside an outline has distance 0. Between equals of the same
  // standing the earlier stays, so the caller's order matters: vias, then pads, then tracks.
  if (!best || distance < best->distance || (distance == best->distance && onShownFace && !bestOnShownFace)) {
    best = TPick{item, distance};
    bestOnShownFace = onShownFace;
  }
}

}  // namespace

std::optional<TPick> PickItem(const TTraces& traces, TTracePoint p, TFace shownFace, double reach,
                              const TBoardScale& scale) {
  std::optional<TPick> best;
  bool bestOnShownFace = false;
  for (size_t v = 0; v < traces.vias.size(); ++v) {
    const TTraceVia& via = traces.vias[v];
    const double distance = std::max(0.0, Distance(p, via.at) - scale.PixelsFromMm(via.diameterMm) / 2);
    Consider(best, bestOnShownFace, {TItemRef::TKind::Via, static_cast<int>(v)}, distance, true, reach);
  }
  for (size_t i = 0; i < traces.pads.size(); ++i) {
    const TTracePad& pad = traces.pads[i];
    // Each axis has its own scale: a 2 mm wide pad at 0.1 mm per pixel reaches 10 pixels either
    // side, so 13 pixels off leaves 3 outside.
    const double outsideX = std::max(0.0, std::abs(p.x - pad.at.x) - pad.widthMm / 2 / scale.mmPerPixelX);
    const double outsideY = std::max(0.0, std::abs(p.y - pad.at.y) - pad.heightMm / 2 / scale.mmPerPixelY);
    Consider(best, bestOnShownFace, {TItemRef::TKind::Pad, static_cast<int>(i)}, std::hypot(outsideX, outsideY),
             PadOnFace(pad, shownFace), reach);
  }
  for (size_t t = 0; t < traces.tracks.size(); ++t) {
    const TTraceTrack& track = traces.tracks[t];
    // A track with fewer than two points stays infinitely far and falls outside any finite reach.
    double nearest = INFINITY;
    for (size_t s = 0; s + 1 < track.points.size(); ++s) {
      nearest = std::min(nearest, Distance(p, NearestOnSegment(p, track.points[s], track.points[s + 1])));
    }
    const double distance = std::max(0.0, nearest - scale.PixelsFromMm(track.widthMm) / 2);
    Consider(best, bestOnShownFace, {TItemRef::TKind::Track, static_cast<int>(t)}, distance, track.face == shownFace,
             reach);
  }
  return best;
}

TTracePoint SnapTrackPoint(const TTraces& traces, TTracePoint p, TFace face, double reach) {
  std::optional<TTracePoint> best;
  // Starting at `reach` makes one comparison both the limit and the contest; a later candidate
  // wins a tie.
  double bestDistance = reach;
  auto consider = [&](TTracePoint candidate) {
    const double distance = Distance(p, candidate);
    if (distance <= bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  };
  for (const TTraceVia& via : traces.vias) consider(via.at);
  for (const TTracePad& pad : traces.pads) {
    if (PadOnFace(pad, face)) consider(pad.at);
  }
  for (const TTraceTrack& track : traces.tracks) {
    if (track.face == face && !track.points.empty()) {
      consider(track.points.front());
      consider(track.points.back());
    }
  }
  // A joint within reach beats a nearer spot along a track: with a reach of 8, a via 6 away wins
  // over a track 1 away.
  if (best) return *best;
  for (const TTraceTrack& track : traces.tracks) {
    if (track.face != face) continue;
    for (size_t s = 0; s + 1 < track.points.size(); ++s) consider(NearestOnSegment(p, track.points[s], track.points[s + 1]));
  }
  return best.value_or(p);
}

std::optional<TBoardSizeMm> ParseBoardSize(const std::string& text) {
  double sizes[2];
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 2; ++i) {
    // Spaces, and one "x" or "*" between the two sizes.
    while (at < end && *at == ' ') ++at;
    if (i == 1 && at < end && (*at == 'x' || *at == 'X' || *at == '*')) ++at;
    while (at < end && *at == ' ') ++at;
    // `from_chars` skips no leading spaces, hence the loops above, and ignores the locale, so the
    // decimal sign is a dot.
    const auto read = std::from_chars(at, end, sizes[i]);
    // Written as a negated range so that a parsed "nan" is refused too.
    if (read.ec != std::errc() || !(sizes[i] > 0 && sizes[i] <= kLargestBoardMm)) return std::nullopt;
    at = read.ptr;
  }
  while (at < end && *at == ' ') ++at;
  if (at != end) return std::nullopt;
  return TBoardSizeMm{sizes[0], sizes[1]};
}

std::optional<double> ParseLengthMm(const std::string& text) {
  const size_t start = text.find_first_not_of(' '), end = text.find_last_not_of(' ');
  if (start == std::string::npos) return std::nullopt;
  double length = 0;
  const auto read = std::from_chars(text.data() + start, text.data() + end + 1, length);
  // The number must end at the last non-space character, so "25.4 mm" is refused.
  if (read.ec != std::errc() || read.ptr != text.data() + end + 1 || !(length > 0 && length <= kLargestBoardMm)) {
    return std::nullopt;
  }
  return length;
}

std::optional<TBoardSizeMm> BoardSizeFromDistance(TTracePoint a, TTracePoint b, double mm, double aspect,
                                                  double frameWidth, double frameHeight) {
  // With the width w mm, a frame pixel is w / frameWidth mm across and aspect w /
  // frameHeight mm down; the two points' distance is then w times this.
  const double across = (b.x - a.x) / frameWidth, down = aspect * (b.y - a.y) / frameHeight;
  const double perWidth = std::hypot(across, down);
  if (!(perWidth > 0) || !(mm > 0) || !(aspect > 0)) return std::nullopt;
  // Points 300 pixels apart across a 1000 pixel frame give 0.3; if that is 30 mm, the width is
  // 100, and an aspect of 0.8 makes the height 80.
  const TBoardSizeMm size{mm / perWidth, aspect * mm / perWidth};
  if (!(size.width <= kLargestBoardMm && size.height <= kLargestBoardMm)) return std::nullopt;
  return size;
}
