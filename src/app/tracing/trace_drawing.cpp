// Drawing the traces over the blend: each face's copper in its colour (the face not being
// traced fainter), vias and pads, the items joined to nothing, the hovered net lit on both
// faces, the selection, and the track being laid with its next segment to the pointer.
//
// A traced board holds tens of thousands of items, more than a frame can afford to draw
// one call at a time. So the traces are painted (with OpenCV) into one picture of the
// canvas, made again only when they, the view or the traced face change, and each frame
// draws that picture; only what changes as the pointer moves (the lit net, the selection,
// the track being laid) is drawn over it call by call.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <variant>

#include <opencv2/imgproc.hpp>

#include "app/app_state.h"
#include "app/tracing/trace_tools.h"
#include "app/view_transform.h"
#include "platform/draw.h"
#include "platform/image.h"
#include "tracing/picking.h"

namespace {

constexpr TTraceRgb kFaceColour[2] = {{230, 60, 50}, {60, 120, 240}};
constexpr TTraceRgb kViaColour = {200, 200, 200};
constexpr TTraceRgb kPadColour = {220, 170, 50};
constexpr TTraceRgb kNetColour = {255, 240, 0};
constexpr TTraceRgb kSelectedColour = {255, 255, 255};
constexpr TTraceRgb kRulerColour = {0, 255, 255};
constexpr float kOtherFaceAlpha = 0.45f;

// How the view shows the frame: a rectangle point in the window, a length in mm on the
// screen, and the part of the frame the canvas shows (with a margin for the widest item),
// so that zoomed in, only the items in sight are drawn.
struct TViewScale {
  TBoardScale board;
  double zoom;
  TTracePoint seenFrom, seenTo;
  bool Seen(TTracePoint a, TTracePoint b) const {
    return std::max(a.x, b.x) >= seenFrom.x && std::min(a.x, b.x) <= seenTo.x && std::max(a.y, b.y) >= seenFrom.y &&
           std::min(a.y, b.y) <= seenTo.y;
  }
  bool Seen(TTracePoint p) const { return Seen(p, p); }
  TVec2 Window(TTracePoint p) const {
    const TVec2 screen = app.blendView.RectangleToScreen({p.x, p.y});
    return {screen.x + kCanvasX, screen.y + kCanvasY};
  }
  float ScreenLength(double mm) const { return static_cast<float>(std::max(1.0, board.PixelsFromMm(mm) * zoom)); }
};

void Use(TTraceRgb colour) { SetColor(colour.r, colour.g, colour.b); }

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
  for (size_t s = 0; s + 1 < points.size(); ++s) {
    if (view.Seen(points[s], points[s + 1])) DrawWideSegment(view.Window(points[s]), view.Window(points[s + 1]), width);
  }
}

TTraceRgb FaceColour(TFace face) { return kFaceColour[face == TFace::A ? 0 : 1]; }

// The colour an item shows in the picture of the traces: alone while tracing, or its own.
TTraceRgb LayerColour(TItemRef item, TTraceRgb own) {
  if (!app.tracing.on) return own;
  const TNetlist& nets = CurrentNets();
  return nets.nets[nets.NetOf(item)].ItemCount() == 1 ? kAloneColour : own;
}

// A pad's or via's size on the screen, pixels.
TVec2 PadSize(const TTracePad& pad, const TViewScale& view) {
  return {std::max(2.0, pad.widthMm / view.board.mmPerPixelX * view.zoom),
          std::max(2.0, pad.heightMm / view.board.mmPerPixelY * view.zoom)};
}
float ViaOuter(const TTraceVia& via, const TViewScale& view) { return std::max(3.0f, view.ScreenLength(via.diameterMm)); }
float ViaDrill(const TTraceVia& via, const TViewScale& view) {
  return std::min(ViaOuter(via, view) - 2, view.ScreenLength(via.drillMm));
}

// The largest width, diameter or pad side of the traces, mm: how far an item may reach
// into sight from a centre or segment out of it.
double WidestItemMm() {
  double widest = kTrackWidthsMm[std::size(kTrackWidthsMm) - 1];
  for (const TTraceTrack& track : app.traces.tracks) widest = std::max(widest, track.widthMm);
  for (const TTraceVia& via : app.traces.vias) widest = std::max(widest, via.diameterMm);
  for (const TTracePad& pad : app.traces.pads) widest = std::max({widest, pad.widthMm, pad.heightMm});
  return widest;
}

// ---- the picture of the traces

// Points go to OpenCV in eighths of a pixel, so items stay where they are at any zoom.
constexpr int kSubpixelBits = 3;
constexpr double kSubpixel = 1 << kSubpixelBits;

cv::Point Fixed(TVec2 canvasPoint) {
  return {static_cast<int>(std::lround(canvasPoint.x * kSubpixel)), static_cast<int>(std::lround(canvasPoint.y * kSubpixel))};
}

cv::Scalar Paint(TTraceRgb colour, float alpha) { return {double(colour.r), double(colour.g), double(colour.b), alpha * 255.0}; }

struct TPainter {
  cv::Mat canvas;
  const TViewScale& view;
  cv::Point At(TTracePoint p) const {
    const TVec2 window = view.Window(p);
    return Fixed({window.x - kCanvasX, window.y - kCanvasY});
  }
  int Radius(float diameter) const { return static_cast<int>(std::lround(diameter / 2 * kSubpixel)); }
};

void PaintTracks(TPainter& painter, TFace face, float alpha) {
  for (size_t t = 0; t < app.traces.tracks.size(); ++t) {
    const TTraceTrack& track = app.traces.tracks[t];
    if (track.face != face) continue;
    const cv::Scalar colour = Paint(LayerColour({TItemRef::TKind::Track, static_cast<int>(t)}, FaceColour(face)), alpha);
    const int width = std::max(1, static_cast<int>(std::lround(painter.view.ScreenLength(track.widthMm))));
    for (size_t s = 0; s + 1 < track.points.size(); ++s) {
      if (!painter.view.Seen(track.points[s], track.points[s + 1])) continue;
      cv::line(painter.canvas, painter.At(track.points[s]), painter.At(track.points[s + 1]), colour, width, cv::LINE_8,
               kSubpixelBits);
    }
  }
}

void PaintViasAndPads(TPainter& painter) {
  const TViewScale& view = painter.view;
  for (size_t p = 0; p < app.traces.pads.size(); ++p) {
    const TTracePad& pad = app.traces.pads[p];
    if (!view.Seen(pad.at)) continue;
    const TVec2 size = PadSize(pad, view);
    const cv::Point at = painter.At(pad.at);
    const cv::Point half = Fixed({size.x / 2, size.y / 2});
    cv::rectangle(painter.canvas, at - half, at + half, Paint(LayerColour({TItemRef::TKind::Pad, int(p)}, kPadColour), 1),
                  cv::FILLED, cv::LINE_8, kSubpixelBits);
  }
  for (size_t v = 0; v < app.traces.vias.size(); ++v) {
    const TTraceVia& via = app.traces.vias[v];
    if (!view.Seen(via.at)) continue;
    const cv::Point at = painter.At(via.at);
    cv::circle(painter.canvas, at, painter.Radius(ViaOuter(via, view)),
               Paint(LayerColour({TItemRef::TKind::Via, int(v)}, kViaColour), 1), cv::FILLED, cv::LINE_8, kSubpixelBits);
    // A drill under two pixels across would be a dot lost in the ring.
    const float drill = ViaDrill(via, view);
    if (drill >= 2) cv::circle(painter.canvas, at, painter.Radius(drill), Paint({30, 30, 30}, 1), cv::FILLED, cv::LINE_8, kSubpixelBits);
  }
}

// Paints the items `view` sees into `canvas` (cleared where `part` is), the face being
// traced on top, the other beneath it and fainter.
void PaintItems(cv::Mat canvas, cv::Rect part, const TViewScale& view, TFace traced) {
  TPainter painter{canvas, view};
  canvas(part).setTo(cv::Scalar::all(0));
  PaintTracks(painter, traced == TFace::A ? TFace::B : TFace::A, kOtherFaceAlpha);
  PaintTracks(painter, traced, 1);
  PaintViasAndPads(painter);
}

// The part of the canvas the edits since the last painting reached, or nothing when they
// reached beyond what can be followed.
std::optional<cv::Rect> EditedPart(const TTraceLayer::TEditedArea& edited, const TViewScale& view) {
  if (edited.whole || edited.Empty()) return std::nullopt;
  const TVec2 from = view.Window({edited.x0, edited.y0}), to = view.Window({edited.x1, edited.y1});
  // A pixel more each side for the eighths of a pixel the painting rounds to.
  constexpr int kSlack = 2;
  const cv::Point topLeft(static_cast<int>(std::floor(std::min(from.x, to.x))) - kCanvasX - kSlack,
                          static_cast<int>(std::floor(std::min(from.y, to.y))) - kCanvasY - kSlack);
  const cv::Point bottomRight(static_cast<int>(std::ceil(std::max(from.x, to.x))) - kCanvasX + kSlack + 1,
                              static_cast<int>(std::ceil(std::max(from.y, to.y))) - kCanvasY + kSlack + 1);
  return cv::Rect(topLeft, bottomRight) & cv::Rect(0, 0, CanvasWidth(), CanvasHeight());
}

// The picture of the traces as the view shows them now, painted again when what it shows
// has changed: after edits alone, only where they reached.
const std::shared_ptr<TImage>& TracesPicture(const TViewScale& view, TFace traced) {
  TTraceLayer& layer = app.tracing.layer;
  const TTraceLayer::TShown shown{app.tracing.revision,   app.tracing.on, traced, app.blendView.zoomStep,
                                  app.blendView.topLeft.x, app.blendView.topLeft.y, CanvasWidth(), CanvasHeight()};
  if (layer.image && layer.shown == shown) return layer.image;
  const bool sized = layer.pixmap && layer.pixmap->width == shown.width && layer.pixmap->height == shown.height;
  if (!sized) layer.pixmap = TPixmap::Create(shown.width, shown.height, TPixelFormat::RGBA8);
  const cv::Mat picture(shown.height, shown.width, CV_8UC4, layer.pixmap->pixels.data(), layer.pixmap->pitch);
  TTraceLayer::TShown editedOnly = layer.shown;
  editedOnly.revision = shown.revision;
  const std::optional<cv::Rect> part =
      layer.image && sized && editedOnly == shown ? EditedPart(layer.edited, view) : std::nullopt;
  if (part && !part->empty()) {
    // The items reaching into the edited area, painted whole on a canvas of the picture's
    // size, so that they come out pixel for pixel as in the whole picture; the part
    // alone is taken from it.
    TViewScale near = view;
    const double margin = view.board.PixelsFromMm(WidestItemMm());
    near.seenFrom = {std::max(view.seenFrom.x, layer.edited.x0 - margin), std::max(view.seenFrom.y, layer.edited.y0 - margin)};
    near.seenTo = {std::min(view.seenTo.x, layer.edited.x1 + margin), std::min(view.seenTo.y, layer.edited.y1 + margin)};
    if (!layer.scratch || layer.scratch->width != shown.width || layer.scratch->height != shown.height) {
      layer.scratch = TPixmap::Create(shown.width, shown.height, TPixelFormat::RGBA8);
    }
    const cv::Mat scratch(shown.height, shown.width, CV_8UC4, layer.scratch->pixels.data(), layer.scratch->pitch);
    PaintItems(scratch, *part, near, traced);
    scratch(*part).copyTo(picture(*part));
  } else if (!part) {
    PaintItems(picture, cv::Rect(0, 0, shown.width, shown.height), view, traced);
  }
  layer.edited = {};
  if (layer.image && sized) {
    SetImagePixels(*layer.image, *layer.pixmap);
  } else {
    layer.image = LoadImage(layer.pixmap, 0);
  }
  layer.shown = shown;
  return layer.image;
}

// ---- drawn over it, call by call

void DrawItem(TItemRef item, TTraceRgb colour, const TViewScale& view) {
  Use(colour);
  switch (item.kind) {
    case TItemRef::TKind::Track: {
      const TTraceTrack& track = app.traces.tracks[item.index];
      DrawPolyline(track.points, view.ScreenLength(track.widthMm), view);
      break;
    }
    case TItemRef::TKind::Via: {
      const TTraceVia& via = app.traces.vias[item.index];
      if (!view.Seen(via.at)) break;
      const TVec2 at = view.Window(via.at);
      const float outer = ViaOuter(via, view);
      DrawOval(static_cast<float>(at.x) - outer / 2, static_cast<float>(at.y) - outer / 2, outer, outer);
      break;
    }
    case TItemRef::TKind::Pad: {
      const TTracePad& pad = app.traces.pads[item.index];
      if (!view.Seen(pad.at)) break;
      const TVec2 at = view.Window(pad.at), size = PadSize(pad, view);
      DrawRect(static_cast<float>(at.x - size.x / 2), static_cast<float>(at.y - size.y / 2), static_cast<float>(size.x),
               static_cast<float>(size.y));
      break;
    }
  }
}

// The lit net in its colour on both faces, and the selection over it.
void DrawLitItems(const TViewScale& view) {
  const TTracingState& tracing = app.tracing;
  if (!tracing.on) return;
  SetAlpha(1);
  const TNetlist& nets = CurrentNets();
  const int lit = LitNet();
  if (lit >= 0 && lit < static_cast<int>(nets.nets.size())) {
    const TNet& net = nets.nets[lit];
    for (const int t : net.tracks) DrawItem({TItemRef::TKind::Track, t}, kNetColour, view);
    for (const int p : net.pads) DrawItem({TItemRef::TKind::Pad, p}, kNetColour, view);
    for (const int v : net.vias) DrawItem({TItemRef::TKind::Via, v}, kNetColour, view);
  }
  if (tracing.selected) DrawItem(*tracing.selected, kSelectedColour, view);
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

// The ruler: a line between its ends, each marked by a cross.
void DrawRuler(const TViewScale& view) {
  const std::vector<TTracePoint> ends = RulerEnds();
  if (ends.empty()) return;
  constexpr float kCross = 5;
  SetAlpha(1);
  Use(kRulerColour);
  const TVec2 a = view.Window(ends[0]), b = view.Window(ends[1]);
  DrawLine(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x), static_cast<float>(b.y));
  for (const TVec2& end : {a, b}) {
    const float x = static_cast<float>(end.x), y = static_cast<float>(end.y);
    DrawLine(x - kCross, y, x + kCross, y);
    DrawLine(x, y - kCross, x, y + kCross);
  }
}

// Where an item reaches in the rectangle's frame, widths and sizes included.
void AddItemArea(TTraceLayer::TEditedArea& area, TItemView item, const TBoardScale& scale) {
  // A pixel more for the rounding of widths to whole pixels.
  constexpr double kSlack = 1;
  if (const auto* track = std::get_if<const TTraceTrack*>(&item)) {
    const double half = scale.PixelsFromMm((*track)->widthMm) / 2 + kSlack;
    for (const TTracePoint& p : (*track)->points) area.Add(p.x - half, p.y - half, p.x + half, p.y + half);
  } else if (const auto* via = std::get_if<const TTraceVia*>(&item)) {
    const double half = scale.PixelsFromMm((*via)->diameterMm) / 2 + kSlack;
    area.Add((*via)->at.x - half, (*via)->at.y - half, (*via)->at.x + half, (*via)->at.y + half);
  } else if (const auto* pad = std::get_if<const TTracePad*>(&item)) {
    const double halfX = (*pad)->widthMm / scale.mmPerPixelX / 2 + kSlack, halfY = (*pad)->heightMm / scale.mmPerPixelY / 2 + kSlack;
    area.Add((*pad)->at.x - halfX, (*pad)->at.y - halfY, (*pad)->at.x + halfX, (*pad)->at.y + halfY);
  }
}

TItemView ViewOf(const TTraceItem& item) {
  return std::visit([](const auto& held) -> TItemView { return &held; }, item);
}

// The item at `at` in the traces as they are now, if it is `expected`.
bool ItemIs(TItemRef at, const TTraceItem& expected) {
  switch (at.kind) {
    case TItemRef::TKind::Track:
      return at.index < static_cast<int>(app.traces.tracks.size()) && std::holds_alternative<TTraceTrack>(expected) &&
             app.traces.tracks[at.index] == std::get<TTraceTrack>(expected);
    case TItemRef::TKind::Via:
      return at.index < static_cast<int>(app.traces.vias.size()) && std::holds_alternative<TTraceVia>(expected) &&
             app.traces.vias[at.index] == std::get<TTraceVia>(expected);
    case TItemRef::TKind::Pad:
      return at.index < static_cast<int>(app.traces.pads.size()) && std::holds_alternative<TTracePad>(expected) &&
             app.traces.pads[at.index] == std::get<TTracePad>(expected);
  }
  return false;
}

void AddNetArea(TTraceLayer::TEditedArea& area, const TNet& net, const TBoardScale& scale) {
  for (const int t : net.tracks) AddItemArea(area, &app.traces.tracks[t], scale);
  for (const int v : net.vias) AddItemArea(area, &app.traces.vias[v], scale);
  for (const int p : net.pads) AddItemArea(area, &app.traces.pads[p], scale);
}

}  // namespace

void NoteEditedArea(const TTraceEdit& edit, bool applied) {
  TTraceLayer::TEditedArea& area = app.tracing.layer.edited;
  if (edit.boardSize) area.whole = true;
  if (area.whole) return;
  const TNetlist& nets = CurrentNets();
  const TBoardScale& scale = app.tracing.nets.Scale();
  // Before the edit, the items it replaces or removes and the nets they are in; after
  // it, the items it put in and their nets. An item found elsewhere than the edit says
  // (an edit of several steps that renumbers items) is not followed.
  for (const TItemChange& change : edit.changes) {
    const std::optional<TTraceItem>& item = applied ? change.after : change.before;
    if (!item) continue;
    AddItemArea(area, ViewOf(*item), scale);
    if (!ItemIs(change.at, *item)) {
      area.whole = true;
      return;
    }
    AddNetArea(area, nets.nets[nets.NetOf(change.at)], scale);
  }
}

void DrawTraces() {
  if (app.traces.tracks.empty() && app.traces.vias.empty() && app.traces.pads.empty() && app.tracing.laying.empty() &&
      RulerEnds().empty()) {
    return;
  }
  int r, g, b;
  GetColor(r, g, b);
  const float alpha = GetAlpha();
  const TBoardScale board = BoardScale(app.traces, CanvasWidth(), CanvasHeight());
  const TVec2 from = app.blendView.ScreenToRectangle({0, 0});
  const TVec2 to = app.blendView.ScreenToRectangle({double(CanvasWidth()), double(CanvasHeight())});
  const double margin = board.PixelsFromMm(WidestItemMm());
  const TViewScale view{board, app.blendView.Zoom(), {std::min(from.x, to.x) - margin, std::min(from.y, to.y) - margin},
                        {std::max(from.x, to.x) + margin, std::max(from.y, to.y) + margin}};
  SetViewport(kCanvasX, kCanvasY, CanvasWidth(), CanvasHeight());
  // The face being traced on top, the other beneath it and fainter.
  const std::shared_ptr<TImage>& picture = TracesPicture(view, TracedFace());
  SetAlpha(1);
  SetColor(255, 255, 255);
  DrawImage(picture, kCanvasX, kCanvasY);
  DrawLitItems(view);
  DrawLayingTrack(view);
  DrawRuler(view);
  SetViewport(0, 0, app.screenWidth, app.screenHeight);
  SetAlpha(alpha);
  SetColor(r, g, b);
}
