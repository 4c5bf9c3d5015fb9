// Drawing the traces over the blend: each face's copper in its colour (the face not being
// traced fainter), vias and pads, the hovered net lit on both faces, the selection, the
// items joined to nothing, and the track being laid with its next segment to the pointer.
#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/tracing/trace_tools.h"
#include "app/view_transform.h"
#include "platform/draw.h"
#include "tracing/picking.h"

namespace {

struct TRgb {
  int r, g, b;
};
constexpr TRgb kFaceColour[2] = {{230, 60, 50}, {60, 120, 240}};
constexpr TRgb kViaColour = {200, 200, 200};
constexpr TRgb kPadColour = {220, 170, 50};
constexpr TRgb kNetColour = {255, 240, 0};
constexpr TRgb kSelectedColour = {255, 255, 255};
constexpr TRgb kAloneColour = {255, 0, 255};
constexpr float kOtherFaceAlpha = 0.45f;

// How the view shows the frame: a rectangle point in the window, and a length in mm on
// the screen.
struct TViewScale {
  TBoardScale board;
  double zoom;
  TVec2 Window(TTracePoint p) const {
    const TVec2 screen = app.blendView.RectangleToScreen({p.x, p.y});
    return {screen.x + kCanvasX, screen.y + kCanvasY};
  }
  float ScreenLength(double mm) const { return static_cast<float>(std::max(1.0, board.PixelsFromMm(mm) * zoom)); }
};

void Use(TRgb colour) { SetColor(colour.r, colour.g, colour.b); }

// A segment `width` screen pixels wide: a line when thin, a filled quadrilateral else.
void DrawWideSegment(TVec2 a, TVec2 b, float width) {
  if (width <= 1.5f) {
    DrawLine(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x), static_cast<float>(b.y));
    return;
  }
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  if (length == 0) return;
  const double nx = -(b.y - a.y) / length * width / 2, ny = (b.x - a.x) / length * width / 2;
  DrawPoly({static_cast<float>(a.x + nx), static_cast<float>(a.y + ny), static_cast<float>(b.x + nx),
            static_cast<float>(b.y + ny), static_cast<float>(b.x - nx), static_cast<float>(b.y - ny),
            static_cast<float>(a.x - nx), static_cast<float>(a.y - ny)});
}

void DrawPolyline(const std::vector<TTracePoint>& points, float width, const TViewScale& view) {
  for (size_t s = 0; s + 1 < points.size(); ++s) DrawWideSegment(view.Window(points[s]), view.Window(points[s + 1]), width);
}

// The colour an item shows in while tracing: selected, in the hovered net, alone, or its
// own; with "Trace" off, its own.
TRgb ItemColour(TItemRef item, TRgb own) {
  const TTracingState& tracing = app.tracing;
  if (!tracing.on) return own;
  if (tracing.selected == item) return kSelectedColour;
  const TNetlist& nets = CurrentNets();
  const int net = nets.NetOf(item);
  if (net == tracing.hoveredNet) return kNetColour;
  if (nets.nets[net].ItemCount() == 1) return kAloneColour;
  return own;
}

void DrawTracks(TFace face, float alpha, const TViewScale& view) {
  SetAlpha(alpha);
  for (size_t t = 0; t < app.traces.tracks.size(); ++t) {
    const TTraceTrack& track = app.traces.tracks[t];
    if (track.face != face) continue;
    Use(ItemColour({TItemRef::TKind::Track, static_cast<int>(t)}, kFaceColour[face == TFace::A ? 0 : 1]));
    DrawPolyline(track.points, view.ScreenLength(track.widthMm), view);
  }
}

void DrawViasAndPads(const TViewScale& view) {
  SetAlpha(1);
  for (size_t p = 0; p < app.traces.pads.size(); ++p) {
    const TTracePad& pad = app.traces.pads[p];
    const TVec2 at = view.Window(pad.at);
    const float w = static_cast<float>(std::max(2.0, pad.widthMm / view.board.mmPerPixelX * view.zoom));
    const float h = static_cast<float>(std::max(2.0, pad.heightMm / view.board.mmPerPixelY * view.zoom));
    Use(ItemColour({TItemRef::TKind::Pad, static_cast<int>(p)}, kPadColour));
    DrawRect(static_cast<float>(at.x) - w / 2, static_cast<float>(at.y) - h / 2, w, h);
  }
  for (size_t v = 0; v < app.traces.vias.size(); ++v) {
    const TTraceVia& via = app.traces.vias[v];
    const TVec2 at = view.Window(via.at);
    const float outer = std::max(3.0f, view.ScreenLength(via.diameterMm));
    const float drill = std::min(outer - 2, view.ScreenLength(via.drillMm));
    Use(ItemColour({TItemRef::TKind::Via, static_cast<int>(v)}, kViaColour));
    DrawOval(static_cast<float>(at.x) - outer / 2, static_cast<float>(at.y) - outer / 2, outer, outer);
    SetColor(30, 30, 30);
    DrawOval(static_cast<float>(at.x) - drill / 2, static_cast<float>(at.y) - drill / 2, drill, drill);
  }
}

void DrawLayingTrack(const TViewScale& view) {
  const TTracingState& tracing = app.tracing;
  if (tracing.laying.empty()) return;
  SetAlpha(1);
  Use(kFaceColour[tracing.layingFace == TFace::A ? 0 : 1]);
  const float width = view.ScreenLength(kTrackWidthsMm[tracing.widthIndex]);
  DrawPolyline(tracing.laying, width, view);
  const TVec2 pointer = app.blendView.ScreenToRectangle({double(app.mouseX - kCanvasX), double(app.mouseY - kCanvasY)});
  const TTracePoint next = SnapTrackPoint(app.traces, {pointer.x, pointer.y}, tracing.layingFace,
                                          8 / app.blendView.Zoom());
  DrawWideSegment(view.Window(tracing.laying.back()), view.Window(next), width);
}

}  // namespace

void DrawTraces() {
  if (app.traces.tracks.empty() && app.traces.vias.empty() && app.traces.pads.empty() && app.tracing.laying.empty()) {
    return;
  }
  int r, g, b;
  GetColor(r, g, b);
  const float alpha = GetAlpha();
  const TViewScale view{BoardScale(app.traces, CanvasWidth(), CanvasHeight()), app.blendView.Zoom()};
  SetViewport(kCanvasX, kCanvasY, CanvasWidth(), CanvasHeight());
  // The face being traced on top, the other beneath it and fainter.
  const TFace traced = TracedFace();
  const TFace other = traced == TFace::A ? TFace::B : TFace::A;
  DrawTracks(other, kOtherFaceAlpha, view);
  DrawTracks(traced, 1, view);
  DrawViasAndPads(view);
  DrawLayingTrack(view);
  SetViewport(0, 0, app.screenWidth, app.screenHeight);
  SetAlpha(alpha);
  SetColor(r, g, b);
}
