// Drawing the traces over the blend: each face's copper in its colour (the face not being
// traced fainter), vias and pads, the items joined to nothing, the hovered net lit on both
// faces, the selection, and the track being laid with its next segment to the pointer.
//
// A traced board holds tens of thousands of items, more than a frame can afford to draw
// one call at a time. So the traces are painted (with OpenCV) into one picture of the
// canvas, made again only when they, the view or the traced face change, and each frame
// draws that picture; only what changes as the pointer moves (the lit net, the selection,
// the track being laid) is drawn over it call by call. Neither an edit nor a drag of the
// view paints the picture whole: only where the edit reached, or what came into sight,
// and only that is uploaded again; the picture's pixels wrap around, so a drag moves where
// the canvas starts in them rather than the pixels. A new zoom is painted on a thread of
// its own while the last picture, stretched into place, stands in for it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "app/app_state.h"
#include "app/tracing/trace_tools.h"
#include "app/view_transform.h"
#include "platform/draw.h"
#include "platform/image.h"
#include "tracing/picking.h"

// What painting needs of the traces, taken from them on the frame's thread so that a
// picture can also be painted away from it: each face's track segments, the pads and the
// vias, each in the order it is painted and in its colour at full strength. The face not
// traced is painted first, and fainter, whichever it is.
struct TTracePaintItem {
  enum class TKind : uint8_t { Segment, Pad, Via };
  TKind kind = TKind::Segment;
  TTracePoint a, b;  // a segment's ends; a pad's or via's centre in `a`
  // A segment's width; a pad's width and height; a via's diameter and drill; mm.
  double sizeMm[2] = {0, 0};
  cv::Scalar paint;
};
struct TTracePaintList {
  std::vector<TTracePaintItem> segments[2];  // on face A, on face B
  std::vector<TTracePaintItem> pads, vias;
};

namespace {

constexpr TTraceRgb kFaceColour[2] = {{230, 60, 50}, {60, 120, 240}};
constexpr TTraceRgb kViaColour = {200, 200, 200};
constexpr TTraceRgb kPadColour = {220, 170, 50};
constexpr TTraceRgb kNetColour = {255, 240, 0};
constexpr TTraceRgb kSelectedColour = {255, 255, 255};
constexpr TTraceRgb kRulerColour = {0, 255, 255};
constexpr float kOtherFaceAlpha = 0.45f;

// How a view shows the frame: a rectangle point on the canvas and in the window, a length
// in mm on the screen, and the part of the frame the canvas shows (with a margin for the
// widest item), so that zoomed in, only the items in sight are drawn. Holds all it reads,
// so that a picture can be painted for it on another thread.
struct TViewScale {
  TBoardScale board;
  TBlendView shown;
  TTracePoint seenFrom, seenTo;
  double widestMm;  // the largest width, diameter or pad side of the traces
  bool Seen(TTracePoint a, TTracePoint b) const {
    return std::max(a.x, b.x) >= seenFrom.x && std::min(a.x, b.x) <= seenTo.x && std::max(a.y, b.y) >= seenFrom.y &&
           std::min(a.y, b.y) <= seenTo.y;
  }
  bool Seen(TTracePoint p) const { return Seen(p, p); }
  TVec2 Canvas(TTracePoint p) const { return shown.RectangleToScreen({p.x, p.y}); }
  TVec2 Window(TTracePoint p) const {
    const TVec2 canvas = Canvas(p);
    return {canvas.x + kCanvasX, canvas.y + kCanvasY};
  }
  float ScreenLength(double mm) const {
    return static_cast<float>(std::max(1.0, board.PixelsFromMm(mm) * shown.Zoom()));
  }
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
TVec2 PadSize(double widthMm, double heightMm, const TViewScale& view) {
  return {std::max(2.0, widthMm / view.board.mmPerPixelX * view.shown.Zoom()),
          std::max(2.0, heightMm / view.board.mmPerPixelY * view.shown.Zoom())};
}
float ViaOuter(double diameterMm, const TViewScale& view) { return std::max(3.0f, view.ScreenLength(diameterMm)); }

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

cv::Scalar Paint(TTraceRgb colour, float alpha) { return {double(colour.r), double(colour.g), double(colour.b), alpha * 255.0}; }

// The items `view` sees, among `candidates` (by kind and then index), as painting needs
// them: from the traces, so on the frame's thread only.
TTracePaintList SeenItems(const std::vector<TItemRef>& candidates, const TViewScale& view) {
  TTracePaintList list;
  for (const TItemRef& candidate : candidates) {
    switch (candidate.kind) {
      case TItemRef::TKind::Track: {
        const TTraceTrack& track = app.traces.tracks[candidate.index];
        std::optional<cv::Scalar> paint;
        for (size_t s = 0; s + 1 < track.points.size(); ++s) {
          if (!view.Seen(track.points[s], track.points[s + 1])) continue;
          if (!paint) paint = Paint(LayerColour(candidate, FaceColour(track.face)), 1);
          list.segments[track.face == TFace::A ? 0 : 1].push_back(
              {TTracePaintItem::TKind::Segment, track.points[s], track.points[s + 1], {track.widthMm, 0}, *paint});
        }
        break;
      }
      case TItemRef::TKind::Pad: {
        const TTracePad& pad = app.traces.pads[candidate.index];
        if (!view.Seen(pad.at)) break;
        list.pads.push_back({TTracePaintItem::TKind::Pad, pad.at, pad.at, {pad.widthMm, pad.heightMm},
                             Paint(LayerColour(candidate, kPadColour), 1)});
        break;
      }
      case TItemRef::TKind::Via: {
        const TTraceVia& via = app.traces.vias[candidate.index];
        if (!view.Seen(via.at)) break;
        list.vias.push_back({TTracePaintItem::TKind::Via, via.at, via.at, {via.diameterMm, via.drillMm},
                             Paint(LayerColour(candidate, kViaColour), 1)});
        break;
      }
    }
  }
  return list;
}

// The items `view` sees, found near what it sees rather than among them all.
TTracePaintList SeenItems(const TViewScale& view) {
  CurrentNets();  // the cells of the traces as they are, at their scale
  return SeenItems(app.tracing.nets.ItemsNear(view.seenFrom.x, view.seenFrom.y, view.seenTo.x, view.seenTo.y), view);
}

// Every item, in its kind's order, for the picture of all of them.
std::vector<TItemRef> AllItems() {
  std::vector<TItemRef> items;
  items.reserve(app.traces.tracks.size() + app.traces.vias.size() + app.traces.pads.size());
  for (size_t t = 0; t < app.traces.tracks.size(); ++t) items.push_back({TItemRef::TKind::Track, static_cast<int>(t)});
  for (size_t v = 0; v < app.traces.vias.size(); ++v) items.push_back({TItemRef::TKind::Via, static_cast<int>(v)});
  for (size_t p = 0; p < app.traces.pads.size(); ++p) items.push_back({TItemRef::TKind::Pad, static_cast<int>(p)});
  return items;
}

// The view seeing only what may reach into `part` of the canvas.
TViewScale Near(const TViewScale& view, const cv::Rect2d& part) {
  const double margin = view.board.PixelsFromMm(view.widestMm);
  const TVec2 from = view.shown.ScreenToRectangle({part.x, part.y});
  const TVec2 to = view.shown.ScreenToRectangle({part.br().x, part.br().y});
  TViewScale near = view;
  near.seenFrom = {std::max(view.seenFrom.x, from.x - margin), std::max(view.seenFrom.y, from.y - margin)};
  near.seenTo = {std::min(view.seenTo.x, to.x + margin), std::min(view.seenTo.y, to.y + margin)};
  return near;
}

// Points go to OpenCV in eighths of a pixel, so items stay where they are at any zoom.
constexpr int kSubpixelBits = 3;
constexpr double kSubpixel = 1 << kSubpixelBits;

cv::Point Fixed(TVec2 canvasPoint) {
  return {static_cast<int>(std::lround(canvasPoint.x * kSubpixel)), static_cast<int>(std::lround(canvasPoint.y * kSubpixel))};
}
int FixedRadius(float diameter) { return static_cast<int>(std::lround(diameter / 2 * kSubpixel)); }

// A painting of the canvas with room around it. OpenCV draws a line, or the outline of a
// filled shape, that the edge of what it paints into cuts from where it is cut, so an
// item's pixels would depend on where the canvas ends, that is on the view. Instead, what
// reaches the part painted is painted whole, with room to spare: long segments go in
// pieces of at most kPieceLength, their ends fixed on the board, and the room around the
// canvas takes the longest piece and the widest item. A part painted after a drag then
// has the pixels of the picture painted whole, whatever was cut before. The room is
// bounded, to keep the painting small when zoomed far in: an item wider than
// kWidestUncut may still be cut, which moves a pixel of its outline at most, on a shape
// hundreds of pixels across.
constexpr double kPieceLength = 64;
constexpr float kWidestUncut = 256;

struct TPainting {
  cv::Mat pixels;  // the canvas at (margin, margin)
  int margin = 0;
  cv::Mat Canvas() const { return pixels(cv::Rect(margin, margin, pixels.cols - 2 * margin, pixels.rows - 2 * margin)); }
};

int PaintingMargin(const TViewScale& view) {
  constexpr int kSlack = 4;
  return static_cast<int>(kPieceLength + std::ceil(std::clamp(view.ScreenLength(view.widestMm), 3.0f, kWidestUncut))) + kSlack;
}

// Room for painting a canvas of `size` for `view`, its pixels not cleared.
TPainting PaintingFor(cv::Size size, const TViewScale& view) {
  const int margin = PaintingMargin(view);
  return {cv::Mat(size.height + 2 * margin, size.width + 2 * margin, CV_8UC4), margin};
}

// `part` of the canvas, with a pixel more each side for the eighths of a pixel the
// painting rounds to, reaches the box from `from` to `to` widened by `reach`.
bool Reaches(const cv::Rect& part, TVec2 from, TVec2 to, double reachX, double reachY) {
  constexpr double kSlack = 2;
  return std::max(from.x, to.x) + reachX + kSlack >= part.x && std::min(from.x, to.x) - reachX - kSlack <= part.br().x &&
         std::max(from.y, to.y) + reachY + kSlack >= part.y && std::min(from.y, to.y) - reachY - kSlack <= part.br().y;
}

// Paints an item as far as it reaches `part` of the canvas, `strength` times as opaque as
// its colour.
void PaintItem(const TPainting& painting, cv::Rect part, const TViewScale& view, const TTracePaintItem& item, float strength) {
  const cv::Point2d shift(painting.margin, painting.margin);
  const auto fixed = [&](TVec2 canvasPoint) { return Fixed({canvasPoint.x + shift.x, canvasPoint.y + shift.y}); };
  const TVec2 a = view.Canvas(item.a);
  cv::Scalar paint = item.paint;
  paint[3] *= strength;
  switch (item.kind) {
    case TTracePaintItem::TKind::Segment: {
      const int width = std::max(1, static_cast<int>(std::lround(view.ScreenLength(item.sizeMm[0]))));
      if (!Reaches(part, a, view.Canvas(item.b), width / 2.0, width / 2.0)) break;
      // The pieces' ends divide the segment on the board, so that they are where they are
      // however the view lies.
      const double zoom = view.shown.Zoom();
      const double length = std::hypot((item.b.x - item.a.x) * zoom, (item.b.y - item.a.y) * zoom);
      const int pieces = std::max(1, static_cast<int>(std::ceil(length / kPieceLength)));
      const auto end = [&](int k) {
        const double t = double(k) / pieces;
        return view.Canvas({item.a.x + (item.b.x - item.a.x) * t, item.a.y + (item.b.y - item.a.y) * t});
      };
      TVec2 from = a;
      for (int k = 1; k <= pieces; ++k) {
        const TVec2 to = end(k);
        if (Reaches(part, from, to, width / 2.0, width / 2.0)) cv::line(painting.pixels, fixed(from), fixed(to), paint, width, cv::LINE_8, kSubpixelBits);
        from = to;
      }
      break;
    }
    case TTracePaintItem::TKind::Pad: {
      const TVec2 size = PadSize(item.sizeMm[0], item.sizeMm[1], view);
      if (!Reaches(part, a, a, size.x / 2, size.y / 2)) break;
      const cv::Point half = Fixed({size.x / 2, size.y / 2});
      cv::rectangle(painting.pixels, fixed(a) - half, fixed(a) + half, paint, cv::FILLED, cv::LINE_8, kSubpixelBits);
      break;
    }
    case TTracePaintItem::TKind::Via: {
      const float outer = ViaOuter(item.sizeMm[0], view);
      if (!Reaches(part, a, a, outer / 2, outer / 2)) break;
      cv::circle(painting.pixels, fixed(a), FixedRadius(outer), paint, cv::FILLED, cv::LINE_8, kSubpixelBits);
      // A drill under two pixels across would be a dot lost in the ring.
      const float drill = std::min(outer - 2, view.ScreenLength(item.sizeMm[1]));
      if (drill >= 2) cv::circle(painting.pixels, fixed(a), FixedRadius(drill), Paint({30, 30, 30}, 1), cv::FILLED, cv::LINE_8, kSubpixelBits);
      break;
    }
  }
}

// Paints `part` of the canvas (cleared first) with the items of `list` that reach it: the
// face not traced first and fainter, the traced face over it, then the pads and the vias.
// Reads nothing but its arguments, so it may run on any thread.
void PaintItems(const TPainting& painting, cv::Rect part, const TViewScale& view, const TTracePaintList& list, TFace traced) {
  painting.Canvas()(part).setTo(cv::Scalar::all(0));
  const int tracedSide = traced == TFace::A ? 0 : 1;
  for (const TTracePaintItem& item : list.segments[1 - tracedSide]) PaintItem(painting, part, view, item, kOtherFaceAlpha);
  for (const TTracePaintItem& item : list.segments[tracedSide]) PaintItem(painting, part, view, item, 1);
  for (const TTracePaintItem& item : list.pads) PaintItem(painting, part, view, item, 1);
  for (const TTracePaintItem& item : list.vias) PaintItem(painting, part, view, item, 1);
}

// The whole picture of `list` for `view`, into `picture`, a canvas-sized pixmap.
void PaintWhole(TPixmap& picture, const TViewScale& view, const TTracePaintList& list, TFace traced) {
  const TPainting painting = PaintingFor({picture.width, picture.height}, view);
  PaintItems(painting, cv::Rect(0, 0, picture.width, picture.height), view, list, traced);
  painting.Canvas().copyTo(cv::Mat(picture.height, picture.width, CV_8UC4, picture.pixels.data(), picture.pitch));
}

// Calls `piece(onCanvas, inPixels)` for each piece of the canvas's `part` that lies in one
// run of the wrapped-around pixels of `size` whose canvas top-left is at `origin`: at most
// four.
template <typename TPiece>
void ForEachWrappedPiece(cv::Rect part, cv::Size size, cv::Point origin, const TPiece& piece) {
  // Left of `split` the canvas lies from the origin on; right of it, from the pixels' start.
  const int splitX = size.width - origin.x, splitY = size.height - origin.y;
  for (const auto& [columns, shiftX] : {std::pair{cv::Range(0, splitX), origin.x}, {cv::Range(splitX, size.width), -splitX}}) {
    for (const auto& [rows, shiftY] : {std::pair{cv::Range(0, splitY), origin.y}, {cv::Range(splitY, size.height), -splitY}}) {
      const cv::Rect onCanvas = part & cv::Rect(columns.start, rows.start, columns.size(), rows.size());
      if (!onCanvas.empty()) piece(onCanvas, onCanvas + cv::Point(shiftX, shiftY));
    }
  }
}

// The picture as a frame paints into it: the layer's wrapped-around pixels, and the
// rectangles of them painted, for the upload.
struct TKeptPicture {
  cv::Mat pixels;
  cv::Point origin;
  std::vector<TImage::TRect> changed;

  // Copies `part` of `canvas`, a canvas-sized painting, to where it lies in the pixels.
  void Put(const cv::Mat& canvas, cv::Rect part) {
    ForEachWrappedPiece(part, pixels.size(), origin, [&](cv::Rect onCanvas, cv::Rect inPixels) {
      canvas(onCanvas).copyTo(pixels(inPixels));
      changed.push_back({inPixels.x, inPixels.y, inPixels.width, inPixels.height});
    });
  }
};

// Paints `part` of `picture` as the whole picture has it, on `scratch` first, from the items
// found near it.
void PaintPart(TKeptPicture& picture, const TPainting& scratch, cv::Rect part, const TViewScale& view, TFace traced) {
  part &= cv::Rect(cv::Point(), picture.pixels.size());
  if (part.empty()) return;
  const TViewScale near = Near(view, part);
  PaintItems(scratch, part, near, SeenItems(near), traced);
  picture.Put(scratch.Canvas(), part);
}

// The part of the canvas the edits since the picture was painted reached.
std::optional<cv::Rect> EditedPart(const TTraceLayer::TEditedArea& edited, const TViewScale& view) {
  if (edited.Empty()) return std::nullopt;
  const TVec2 from = view.Canvas({edited.x0, edited.y0}), to = view.Canvas({edited.x1, edited.y1});
  // A pixel more each side for the eighths of a pixel the painting rounds to.
  constexpr int kSlack = 2;
  const cv::Point topLeft(static_cast<int>(std::floor(std::min(from.x, to.x))) - kSlack,
                          static_cast<int>(std::floor(std::min(from.y, to.y))) - kSlack);
  const cv::Point bottomRight(static_cast<int>(std::ceil(std::max(from.x, to.x))) + kSlack + 1,
                              static_cast<int>(std::ceil(std::max(from.y, to.y))) + kSlack + 1);
  return cv::Rect(topLeft, bottomRight) & cv::Rect(0, 0, CanvasWidth(), CanvasHeight());
}

// The view the picture shows.
TBlendView ViewOf(const TTraceLayer::TShown& shown) {
  TBlendView view;
  view.zoomStep = shown.zoomStep;
  view.topLeft = {shown.panX, shown.panY};
  return view;
}

// The picture moved along by whole pixels, (dx, dy), as a drag moves the view, the part
// still in sight already in place: painted is what came into sight, the columns at one
// side and the rest of the rows at the top or bottom.
void PaintMoved(TKeptPicture& picture, const TPainting& scratch, int dx, int dy, const TViewScale& view, TFace traced) {
  const int width = picture.pixels.cols, height = picture.pixels.rows;
  const cv::Rect columns(dx > 0 ? 0 : width + dx, 0, std::abs(dx), height);
  const cv::Rect rows(dx > 0 ? dx : 0, dy > 0 ? 0 : height + dy, width - std::abs(dx), std::abs(dy));
  PaintPart(picture, scratch, columns, view, traced);
  PaintPart(picture, scratch, rows, view, traced);
}

// How far the view has moved since the picture was painted, when it moved along by whole
// pixels at the same zoom and still shows some of the picture: what a drag does.
std::optional<cv::Point> MovedAlong(const TTraceLayer::TShown& from, const TTraceLayer::TShown& to) {
  if (from.zoomStep != to.zoomStep) return std::nullopt;
  const double zoom = ViewOf(to).Zoom();
  const double dx = (from.panX - to.panX) * zoom, dy = (from.panY - to.panY) * zoom;
  if (std::abs(dx - std::round(dx)) > 1e-6 || std::abs(dy - std::round(dy)) > 1e-6) return std::nullopt;
  if ((dx == 0 && dy == 0) || std::abs(dx) >= to.width / 2.0 || std::abs(dy) >= to.height / 2.0) return std::nullopt;
  return cv::Point(static_cast<int>(std::lround(dx)), static_cast<int>(std::lround(dy)));
}

// Where the picture is drawn for the view: on the canvas when it shows the view, or
// stretched and moved to where its items lie in the view while the view's own picture is
// being painted.
struct TPlacedPicture {
  std::shared_ptr<TImage> image;
  cv::Point origin;  // where the canvas's top-left lies in its wrapped-around pixels
  float x, y, width, height;
};

TPlacedPicture Placed(const TTraceLayer& layer, const TTraceLayer::TShown& wanted) {
  const TBlendView from = ViewOf(layer.shown), to = ViewOf(wanted);
  const double zoom = to.Zoom(), scale = zoom / from.Zoom();
  return {layer.image, {layer.originX, layer.originY}, static_cast<float>(kCanvasX + (from.topLeft.x - to.topLeft.x) * zoom),
          static_cast<float>(kCanvasY + (from.topLeft.y - to.topLeft.y) * zoom),
          static_cast<float>(layer.shown.width * scale), static_cast<float>(layer.shown.height * scale)};
}

// Draws the picture piece by piece, each piece of the canvas from where it lies in the
// wrapped-around pixels.
void DrawPlaced(const TPlacedPicture& picture) {
  const cv::Size size(picture.image->width, picture.image->height);
  const double scaleX = picture.width / size.width, scaleY = picture.height / size.height;
  ForEachWrappedPiece(cv::Rect(cv::Point(), size), size, picture.origin, [&](cv::Rect onCanvas, cv::Rect inPixels) {
    // From the edges, so that pieces side by side meet exactly.
    const float left = static_cast<float>(picture.x + onCanvas.x * scaleX), top = static_cast<float>(picture.y + onCanvas.y * scaleY);
    const float right = static_cast<float>(picture.x + onCanvas.br().x * scaleX);
    const float bottom = static_cast<float>(picture.y + onCanvas.br().y * scaleY);
    DrawSubImageRect(picture.image, left, top, right - left, bottom - top, static_cast<float>(inPixels.x),
                     static_cast<float>(inPixels.y), static_cast<float>(inPixels.width), static_cast<float>(inPixels.height), 0, 0);
  });
}

// Every item as painting needs it, for painting away from the frame; made again only when
// the traces or their colours change.
const std::shared_ptr<const TTracePaintList>& CurrentPaintList(const TViewScale& view) {
  TTraceLayer& layer = app.tracing.layer;
  const TTraceLayer::TListed listed{app.tracing.revision, app.tracing.on};
  if (!layer.paintList || !(layer.listed == listed)) {
    TViewScale everything = view;
    everything.seenFrom = {-HUGE_VAL, -HUGE_VAL};
    everything.seenTo = {HUGE_VAL, HUGE_VAL};
    layer.paintList = std::make_shared<const TTracePaintList>(SeenItems(AllItems(), everything));
    layer.listed = listed;
  }
  return layer.paintList;
}

// A new image for a pixmap painted whole, drawn from the pixmap itself.
void ShowNewPixmap(TTraceLayer& layer, std::shared_ptr<TPixmap> pixmap) {
  layer.pixmap = std::move(pixmap);
  layer.originX = layer.originY = 0;
  layer.image = LoadImageSharingPixmap(layer.pixmap, 0);
}

// A picture showing `shown` can be made to show `wanted` on the frame's thread, by
// painting only what changed: it has the same look and size, and the edits since it are
// all known.
bool Mendable(const TTraceLayer& layer, const TTraceLayer::TShown& shown, const TTraceLayer::TShown& wanted) {
  return shown.on == wanted.on && shown.traced == wanted.traced && shown.width == wanted.width &&
         shown.height == wanted.height && shown.revision >= layer.edited.since;
}

bool SameView(const TTraceLayer::TShown& a, const TTraceLayer::TShown& b) {
  return a.zoomStep == b.zoomStep && a.panX == b.panX && a.panY == b.panY;
}

// Takes the picture painted away from the frame, if one is done, in place of the one held
// unless that is nearer to what is wanted.
void TakePainted(TTraceLayer& layer, const TTraceLayer::TShown& wanted) {
  std::optional<TPaintedPicture> painted = layer.painter ? layer.painter->Take() : std::nullopt;
  if (!painted || !Mendable(layer, painted->shown, wanted)) return;
  // Of two pictures of the view, the later one has the fewer edits to catch up on.
  const bool heldIsNearer = layer.image && Mendable(layer, layer.shown, wanted) && SameView(layer.shown, wanted) &&
                            (!SameView(painted->shown, wanted) || layer.shown.revision >= painted->shown.revision);
  if (heldIsNearer) return;
  ShowNewPixmap(layer, std::move(painted->pixmap));
  layer.shown = painted->shown;
}

void AskForPicture(const TViewScale& view, TFace traced, const TTraceLayer::TShown& wanted) {
  TTraceLayer& layer = app.tracing.layer;
  if (!layer.painter) layer.painter = std::make_unique<TTracePicturePainter>();
  if (layer.painter->Asked(wanted)) return;
  layer.painter->Ask(wanted, [list = CurrentPaintList(view), view, wanted, traced] {
    auto pixmap = TPixmap::Create(wanted.width, wanted.height, TPixelFormat::RGBA8);
    PaintWhole(*pixmap, view, *list, traced);
    return pixmap;
  });
}

// The picture of the traces as the view shows them now. What a frame can afford is
// painted on the frame's thread: after edits, only where they reached; after a drag,
// only what came into sight. What needs the whole picture painted again (a new zoom or a
// jump, the other face traced, a new board size) is painted away from the frame, the last
// picture standing in for it, stretched into place, until it is done; edits made while
// it is painted are painted into it when it comes. Only the first picture is painted
// whole on the frame's thread, there being none to stand in.
TPlacedPicture TracesPicture(const TViewScale& view, TFace traced) {
  TTraceLayer& layer = app.tracing.layer;
  const TTraceLayer::TShown wanted{app.tracing.revision,   app.tracing.on, traced, app.blendView.zoomStep,
                                   app.blendView.topLeft.x, app.blendView.topLeft.y, CanvasWidth(), CanvasHeight()};
  TakePainted(layer, wanted);
  const auto onCanvas = [&layer, &wanted]() -> TPlacedPicture {
    return {layer.image, {layer.originX, layer.originY}, kCanvasX, kCanvasY, float(wanted.width), float(wanted.height)};
  };
  if (layer.image && layer.shown == wanted) return onCanvas();

  const bool mendable = layer.image && Mendable(layer, layer.shown, wanted);
  const std::optional<cv::Point> moved = mendable ? MovedAlong(layer.shown, wanted) : std::nullopt;
  if (layer.image && !moved && !(mendable && SameView(layer.shown, wanted))) {
    AskForPicture(view, traced, wanted);
    return Placed(layer, wanted);
  }

  const auto mat = [&wanted](TPixmap& pixmap) {
    return cv::Mat(wanted.height, wanted.width, CV_8UC4, pixmap.pixels.data(), pixmap.pitch);
  };
  if (!layer.image) {
    auto pixmap = TPixmap::Create(wanted.width, wanted.height, TPixelFormat::RGBA8);
    PaintWhole(*pixmap, view, SeenItems(view), traced);
    ShowNewPixmap(layer, std::move(pixmap));
  } else {
    const int margin = PaintingMargin(view);
    const int scratchWidth = wanted.width + 2 * margin, scratchHeight = wanted.height + 2 * margin;
    if (!layer.scratch || layer.scratch->width != scratchWidth || layer.scratch->height != scratchHeight) {
      layer.scratch = TPixmap::Create(scratchWidth, scratchHeight, TPixelFormat::RGBA8);
    }
    const TPainting scratch{cv::Mat(scratchHeight, scratchWidth, CV_8UC4, layer.scratch->pixels.data(), layer.scratch->pitch), margin};
    TKeptPicture kept{mat(*layer.pixmap), {layer.originX, layer.originY}, {}};
    if (moved) {
      // The part still in sight stays where it is in the pixels; the canvas's top-left moves.
      kept.origin = {(kept.origin.x - moved->x + wanted.width) % wanted.width,
                     (kept.origin.y - moved->y + wanted.height) % wanted.height};
      PaintMoved(kept, scratch, moved->x, moved->y, view, traced);
    }
    if (layer.shown.revision != wanted.revision) {
      if (const std::optional<cv::Rect> part = EditedPart(layer.edited, view)) {
        PaintPart(kept, scratch, *part, view, traced);
      }
    }
    layer.originX = kept.origin.x;
    layer.originY = kept.origin.y;
    if (!kept.changed.empty()) MarkImagePixelsChanged(*layer.image, kept.changed);
  }
  layer.shown = wanted;
  // Once no picture older than this one may still come, the edits it shows are forgotten.
  if (!layer.painter || layer.painter->Idle()) layer.edited.StartAt(wanted.revision);
  return onCanvas();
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
      const float outer = ViaOuter(via.diameterMm, view);
      DrawOval(static_cast<float>(at.x) - outer / 2, static_cast<float>(at.y) - outer / 2, outer, outer);
      break;
    }
    case TItemRef::TKind::Pad: {
      const TTracePad& pad = app.traces.pads[item.index];
      if (!view.Seen(pad.at)) break;
      const TVec2 at = view.Window(pad.at), size = PadSize(pad.widthMm, pad.heightMm, view);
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
  // An edit not followed here leaves every picture from before it to be painted whole.
  const uint64_t after = app.tracing.revision + 1;
  if (edit.boardSize) area.StartAt(after);
  if (area.since == after) return;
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
      area.StartAt(after);
      return;
    }
    AddNetArea(area, nets.nets[nets.NetOf(change.at)], scale);
  }
}

void WaitForTracePictures() {
  if (app.tracing.layer.painter) app.tracing.layer.painter->WaitUntilDone();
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
  const double widest = WidestItemMm();
  const double margin = board.PixelsFromMm(widest);
  const TViewScale view{board, app.blendView, {std::min(from.x, to.x) - margin, std::min(from.y, to.y) - margin},
                        {std::max(from.x, to.x) + margin, std::max(from.y, to.y) + margin}, widest};
  SetViewport(kCanvasX, kCanvasY, CanvasWidth(), CanvasHeight());
  // The face being traced on top, the other beneath it and fainter.
  const TPlacedPicture picture = TracesPicture(view, TracedFace());
  SetAlpha(1);
  SetColor(255, 255, 255);
  DrawPlaced(picture);
  DrawLitItems(view);
  DrawLayingTrack(view);
  DrawRuler(view);
  SetViewport(0, 0, app.screenWidth, app.screenHeight);
  SetAlpha(alpha);
  SetColor(r, g, b);
}
