#pragma once
// The Blend view's tracing tools: their state in the application record. The traces
// themselves (app.traces) are the work, saved in the session; this is how they are being
// edited.
#include <optional>
#include <string>
#include <vector>

#include "tracing/nets.h"
#include "tracing/traces.h"

enum class TTraceTool { Track, Via, Pad, Select };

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
  // The nets of the traces, brought up to date by each edit.
  TNetTracker nets;
  // The drag has made its first step, an edit in the history that its later steps
  // lengthen: a drag is undone at once, however many frames it took.
  bool dragStarted = false;
  int hoveredNet = -1;
};

// The widths a track may take, mm, as the width list offers them.
constexpr double kTrackWidthsMm[] = {0.15, 0.25, 0.4, 0.6, 1.0};
