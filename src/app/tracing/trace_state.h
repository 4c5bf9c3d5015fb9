#pragma once
// The Blend view's tracing tools: their state in the application record. The traces
// themselves (app.traces) are the work, saved in the session; this is how they are being
// edited.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tracing/trace_picture_painter.h"
#include "tracing/nets.h"
#include "tracing/traces.h"

struct TPixmap;
struct TImage;
struct TTracePaintList;

enum class TTraceTool { Track, Via, Pad, Select, Measure };

// The traces painted as one picture of the canvas (app/tracing/trace_drawing.cpp), and
// what it shows: painted again only when that changes.
struct TTraceLayer {
  using TShown = TTracePictureView;
  TShown shown;
  // The picture's pixels wrap around: the canvas's top-left pixel lies at (originX,
  // originY), so that a drag moves the origin instead of every pixel. The image shares them.
  std::shared_ptr<TPixmap> pixmap;
  int originX = 0, originY = 0;
  std::shared_ptr<TImage> image;
  // The traces as painting needs them, made again when they or their colours change.
  struct TListed {
    uint64_t revision = 0;
    int on = 0;
    bool operator==(const TListed&) const = default;
  };
  TListed listed;
  std::shared_ptr<const TTracePaintList> paintList;
  // Where a new zoom's picture is painted while the frames go on; made when first needed.
  std::unique_ptr<TTracePicturePainter> painter;
  // Where a part of the picture is painted (with room around the canvas) before it is
  // copied into the picture.
  std::shared_ptr<TPixmap> scratch;
  // What the edits from revision `since` on touched, in the rectangle's frame: their items
  // and every item of the nets they were or are in (whose colour may change with them). A
  // picture of the traces at a revision from `since` on is brought up to date by painting
  // that part again; an older one (from before a new board size, or items renumbered) only
  // by painting it whole.
  struct TEditedArea {
    uint64_t since = 0;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    bool Empty() const { return x0 > x1; }
    void Add(double left, double top, double right, double bottom) {
      x0 = std::min(x0, left), y0 = std::min(y0, top), x1 = std::max(x1, right), y1 = std::max(y1, bottom);
    }
    // Forgets the edits before `revision`.
    void StartAt(uint64_t revision) { *this = {.since = revision}; }
  };
  TEditedArea edited;
};

// A line of the list of nets: an item joined to nothing, or a net with its pins and vias.
struct TNetListLine {
  TItemRef item;  // the item alone, or the net's first
  int net = -1;
  bool alone = false;
  std::string text;
};

// The list's lines as the nets were at `revision`, made again when the traces change.
struct TNetList {
  uint64_t revision = UINT64_MAX;
  std::vector<TNetListLine> lines;
  int aloneCount = 0;
};

struct TTracingState {
  // "Trace" is on: the mark tools row gives way to the tracing tools, and clicks on the
  // canvas trace instead of dropping marks.
  int on = 0;
  TTraceTool tool = TTraceTool::Track;
  // The traced face follows the mix (the face more shown); the face key turns that round.
  bool faceSwitched = false;
  int widthIndex = 1;  // into kTrackWidthsMm
  // The track being laid: its face (fixed by its first point) and its points so far.
  TFace layingFace = TFace::A;
  std::vector<TTracePoint> laying;
  std::optional<TItemRef> selected;
  // The selected item follows the held mouse from this frame point.
  bool moving = false;
  TTracePoint moveFrom;
  // What the band's fields hold: the next pad's pin, a net name to give, the board size.
  std::string pinText;
  std::string netText;
  std::string sizeText;
  // The nets of the traces, brought up to date by each edit, and a count of the edits
  // (and replacements) the traces have had, which tells their picture it is stale.
  TNetTracker nets;
  uint64_t revision = 0;
  TTraceLayer layer;
  // The drag has made its first step, an edit in the history that its later steps
  // lengthen: a drag is undone at once, however many frames it took.
  bool dragStarted = false;
  int hoveredNet = -1;
  // The ruler's ends: none, its first (the other follows the pointer), or both.
  std::vector<TTracePoint> measured;
  // The list of nets is shown over the view's right side, from line `netListTop`.
  int netListOn = 0;
  int netListTop = 0;
  TNetList netList;
};

// Items joined to nothing are drawn, and listed, in their own colour.
struct TTraceRgb {
  int r, g, b;
};
constexpr TTraceRgb kAloneColour = {255, 0, 255};

// The widths a track may take, mm, as the width list offers them.
constexpr double kTrackWidthsMm[] = {0.15, 0.25, 0.4, 0.6, 1.0};
