#include "app/tracing/trace_tools.h"

#include <cmath>
#include <cstdio>

#include "app/app_state.h"
#include "app/history/history.h"
#include "app/blend_view/marks.h"
#include "app/input_focus.h"
#include "app/blend_view/detail_view.h"
#include "app/tracing/hole_snap.h"
#include "app/tracing/net_list.h"
#include "app/view_transform.h"
#include "gui/gui.h"
#include "platform/input.h"
#include "tracing/picking.h"

namespace {

constexpr int kTraceKey = 'T';
constexpr int kFaceKey = 'F';
constexpr int kNetListKey = 'N';
constexpr int kRulerKey = 'M';
constexpr int kEscapeKey = 27;
constexpr int kBackspaceKey = 8;
constexpr int kDeleteKey = 127;
// The fields' ids, which tell the focus apart from the image tabs' path field.
constexpr const char* kPinFieldId = "tracepin";
constexpr const char* kNetFieldId = "tracenet";
constexpr const char* kSizeFieldId = "tracesize";
// How near, in screen pixels, a point snaps onto an item and the pointer picks one.
constexpr double kReachScreenPixels = 8;

TTracingState& Tracing() { return app.tracing; }

TBoardScale Scale() { return BoardScale(app.traces, CanvasWidth(), CanvasHeight()); }

double Reach() { return kReachScreenPixels / app.blendView.Zoom(); }

// Over the part of the canvas the list of nets leaves free.
bool MouseOverCanvas() {
  return PointInRect(app.mouseX, app.mouseY, kCanvasX, kCanvasY, kCanvasX + CanvasWidth() - 1,
                     kCanvasY + CanvasHeight() - 1) == 1 &&
         !MouseOverNetList();
}

TTracePoint MouseInRectangle() {
  const TVec2 p = app.blendView.ScreenToRectangle({double(app.mouseX - kCanvasX), double(app.mouseY - kCanvasY)});
  return {p.x, p.y};
}

void ApplyTraceEdit(const TTraceEdit& edit) {
  CurrentNets();  // the nets of the traces the edit starts from, at their scale
  NoteEditedArea(edit, false);
  ApplyEdit(app.traces, edit);
  Tracing().nets.Update(app.traces, edit);
  NoteEditedArea(edit, true);
  ++Tracing().revision;
}

void EndTrack() {
  TTracingState& tracing = Tracing();
  if (tracing.laying.size() >= 2) {
    TTraceTrack track;
    track.face = tracing.layingFace;
    track.widthMm = kTrackWidthsMm[tracing.widthIndex];
    track.points = tracing.laying;
    EditTraces(EditAdding(app.traces, std::move(track)));
  }
  tracing.laying.clear();
}

// "U3.7" becomes "U3.8", so a row of pads is named by clicking along it.
std::string NextPin(const std::string& pin) {
  size_t digits = pin.size();
  while (digits > 0 && pin[digits - 1] >= '0' && pin[digits - 1] <= '9') --digits;
  if (digits == pin.size() || pin.size() - digits > 9) return pin;
  return pin.substr(0, digits) + std::to_string(std::stoll(pin.substr(digits)) + 1);
}

void LayTrackPoint(TTracePoint p) {
  TTracingState& tracing = Tracing();
  if (tracing.laying.empty()) tracing.layingFace = TracedFace();
  const TTracePoint snapped = SnapTrackPoint(app.traces, p, tracing.layingFace, Reach());
  if (!tracing.laying.empty() && tracing.laying.back() == snapped) return;
  tracing.laying.push_back(snapped);
}

// On a drilled hole the via sits at the hole's centre; elsewhere it joins what it is near.
void PlaceVia(TTracePoint p) {
  TTraceVia via;
  const std::optional<TTracePoint> hole = HoleCentreOnFace(TracedFace(), p, Reach());
  via.at = hole ? *hole : SnapTrackPoint(app.traces, p, TracedFace(), Reach());
  EditTraces(EditAdding(app.traces, via));
}

void PlacePad(TTracePoint p) {
  TTracingState& tracing = Tracing();
  TTracePad pad;
  pad.at = p;
  pad.side = TracedFace() == TFace::A ? TTracePad::TSide::A : TTracePad::TSide::B;
  pad.pin = tracing.pinText;
  EditTraces(EditAdding(app.traces, pad));
  tracing.pinText = NextPin(tracing.pinText);
}

// A ruler's end lands where a via would: on a drilled hole's centre, or on what it is near.
void MeasureTo(TTracePoint p) {
  std::vector<TTracePoint>& measured = Tracing().measured;
  if (measured.size() != 1) measured.clear();
  const std::optional<TTracePoint> hole = HoleCentreOnFace(TracedFace(), p, Reach());
  measured.push_back(hole ? *hole : SnapTrackPoint(app.traces, p, TracedFace(), Reach()));
}

// The board's height over its width, for a size taken from one distance: the size's when
// one is known, else what the top face's handles outline on its photo (a photo taken
// square on shows the board's proportions), else the rectangle's.
double BoardAspect() {
  if (app.traces.boardSize) return app.traces.boardSize->height / app.traces.boardSize->width;
  if (!app.fullPictures[0]) return static_cast<double>(CanvasHeight()) / CanvasWidth();
  const TAffine2 toPicture = SlotCanvasToPicture(0);
  TVec2 corner[4];
  for (int k = 0; k < 4; ++k) {
    corner[k] = toPicture.Apply({app.corners[0][2 * k] - double(kCanvasX), app.corners[0][2 * k + 1] - double(kCanvasY)});
  }
  const auto length = [](TVec2 a, TVec2 b) { return std::hypot(b.x - a.x, b.y - a.y); };
  const double width = length(corner[0], corner[1]) + length(corner[3], corner[2]);
  const double height = length(corner[0], corner[3]) + length(corner[1], corner[2]);
  return width > 0 && height > 0 ? height / width : static_cast<double>(CanvasHeight()) / CanvasWidth();
}

// The board's size as its field shows it: four digits, so that it fits the field; a
// size taken from a length has more.
std::string SizeText(const TBoardSizeMm& size) {
  char text[48];
  std::snprintf(text, sizeof text, "%.4g x %.4g", size.width, size.height);
  return text;
}

// The size field's text: the board's width and height, or with the ruler's two ends
// measured, the length between them. The size as the field shows it changes nothing, so
// a click in and out of the field does not round the size to the digits shown.
void SizeTyped(const std::string& text) {
  if (app.traces.boardSize && text == SizeText(*app.traces.boardSize)) return;
  std::optional<TBoardSizeMm> size = ParseBoardSize(text);
  const std::vector<TTracePoint>& measured = Tracing().measured;
  const std::optional<double> length = ParseLengthMm(text);
  if (!size && length && measured.size() == 2) {
    size = BoardSizeFromDistance(measured[0], measured[1], *length, BoardAspect(), CanvasWidth(), CanvasHeight());
    // The field shows the size the length gave.
    Tracing().sizeText.clear();
  }
  if (size) EditTraces(EditSizingBoard(app.traces, size));
}

void DeleteSelected() {
  TTracingState& tracing = Tracing();
  if (!tracing.selected) return;
  EditTraces(EditRemoving(app.traces, *tracing.selected));
  tracing.selected.reset();
  tracing.moving = false;
}

// The selected item's net takes the typed name; its other items let go of theirs, so the
// name given last is the one the net has.
void NameSelectedNet() {
  TTracingState& tracing = Tracing();
  if (!tracing.selected) return;
  const TNetlist& nets = CurrentNets();
  EditTraces(EditNamingNet(app.traces, nets.nets.at(nets.NetOf(*tracing.selected)), *tracing.selected, tracing.netText));
}

void ToolButton(const char* label, TTraceTool tool) {
  TTracingState& tracing = Tracing();
  if (GuiButton(label, tracing.tool == tool ? 0 : 1, 1)) {
    EndTrack();
    tracing.tool = tool;
  }
}

std::string RulerText(const std::vector<TTracePoint>& ends) {
  char text[48];
  if (!app.traces.boardSize) {
    std::snprintf(text, sizeof text, "%.1f px", std::hypot(ends[1].x - ends[0].x, ends[1].y - ends[0].y));
  } else {
    const TTracePoint a = Scale().ToMm(ends[0]), b = Scale().ToMm(ends[1]);
    std::snprintf(text, sizeof text, "%.2f mm", std::hypot(b.x - a.x, b.y - a.y));
  }
  return text;
}

// The ruler's length while it measures, else the pointer's place in mm.
std::string PointerText() {
  const std::vector<TTracePoint> ends = RulerEnds();
  if (!ends.empty()) return RulerText(ends);
  if (!app.traces.boardSize || !MouseOverCanvas()) return "";
  const TTracePoint mm = Scale().ToMm(MouseInRectangle());
  char text[48];
  std::snprintf(text, sizeof text, "%.2f, %.2f mm", mm.x, mm.y);
  return text;
}

}  // namespace

TFace TracedFace() {
  const bool mixShowsB = app.blendAmount > 0.5f;
  return mixShowsB != Tracing().faceSwitched ? TFace::B : TFace::A;
}

void RulerButton() { ToolButton("Ruler", TTraceTool::Measure); }

std::vector<TTracePoint> RulerEnds() {
  const TTracingState& tracing = Tracing();
  if (tracing.tool != TTraceTool::Measure || tracing.measured.empty()) return {};
  if (tracing.measured.size() == 2) return tracing.measured;
  if (!MouseOverCanvas()) return {};
  return {tracing.measured[0], MouseInRectangle()};
}

int LitNet() {
  const TTracingState& tracing = Tracing();
  if (tracing.hoveredNet >= 0) return tracing.hoveredNet;
  return tracing.selected ? CurrentNets().NetOf(*tracing.selected) : -1;
}

const TNetlist& CurrentNets() {
  TNetTracker& nets = Tracing().nets;
  // A new board size or canvas is a new scale: what reaches what is worked out afresh.
  const TBoardScale scale = Scale();
  if (nets.Scale().mmPerPixelX != scale.mmPerPixelX || nets.Scale().mmPerPixelY != scale.mmPerPixelY) {
    nets.Rebuild(app.traces, scale);
  }
  return nets.Nets();
}

void EditTraces(const TTraceEdit& edit, bool continuesLast) {
  if (edit.Empty()) return;
  ApplyTraceEdit(edit);
  RecordTraceEdit(edit, continuesLast);
}

void EditTracesFromHistory(const TTraceEdit& edit) {
  ApplyTraceEdit(edit);
  // The items may have moved in their lists: nothing stays held, and the size field
  // shows the board's size as it is now.
  TTracingState& tracing = Tracing();
  tracing.selected.reset();
  tracing.moving = false;
  if (edit.boardSize) tracing.sizeText.clear();
}

void TracesReplaced() {
  TTracingState& tracing = Tracing();
  tracing.laying.clear();
  tracing.measured.clear();
  tracing.selected.reset();
  tracing.moving = false;
  tracing.dragStarted = false;
  tracing.sizeText.clear();
  tracing.nets.Rebuild(app.traces, Scale());
  // Other traces: no picture of the last ones stands in for them.
  ++tracing.revision;
  tracing.layer.edited.StartAt(tracing.revision);
  tracing.layer.image.reset();
}

bool TraceFieldFocused() {
  const std::string& focused = gui.activeInputId;
  return Tracing().on && (focused == kPinFieldId || focused == kNetFieldId || focused == kSizeFieldId);
}

void TraceToggle() {
  if (GuiToggleButton("Trace", Tracing().on, 1)) {
    // Leaving tracing ends the track being laid, as another tool would.
    if (!Tracing().on) EndTrack();
    ClearPendingMark();
  }
}

void HandleTraceKeys() {
  TTracingState& tracing = Tracing();
  if (KeyHit(kTraceKey)) {
    tracing.on = !tracing.on;
    if (!tracing.on) EndTrack();
    ClearPendingMark();
  }
  if (!tracing.on) return;
  if (KeyHit(kFaceKey) && tracing.laying.empty()) tracing.faceSwitched = !tracing.faceSwitched;
  if (KeyHit(kNetListKey)) ToggleNetList();
  if (KeyHit(kRulerKey)) {
    EndTrack();
    tracing.tool = TTraceTool::Measure;
  }
  if (KeyHit(kEscapeKey)) {
    EndTrack();
    tracing.measured.clear();
  }
  if (KeyHit(kBackspaceKey) && !tracing.laying.empty()) tracing.laying.pop_back();
  if (KeyHit(kDeleteKey)) DeleteSelected();
}

void TraceToolsRow() {
  TTracingState& tracing = Tracing();
  if (tracing.sizeText.empty() && app.traces.boardSize) tracing.sizeText = SizeText(*app.traces.boardSize);
  GuiRowBegin(16);
  GuiLabel("Trace", 0, 1, 1);
  ToolButton("Track", TTraceTool::Track);
  ToolButton("Via", TTraceTool::Via);
  ToolButton("Pad", TTraceTool::Pad);
  ToolButton("Select", TTraceTool::Select);
  if (GuiButton(TracedFace() == TFace::A ? "Face A" : "Face B", 0, 1) && tracing.laying.empty()) {
    tracing.faceSwitched = !tracing.faceSwitched;
  }
  static const std::vector<std::string> widthLabels = {"0.15", "0.25", "0.4", "0.6", "1.0"};
  GuiDropdown("trackwidth", widthLabels, tracing.widthIndex, nullptr, 1);
  GuiTextInput(kPinFieldId, tracing.pinText, 16, nullptr, 2, "pin (U3.7)");
  GuiTextInput(kNetFieldId, tracing.netText, 24, nullptr, 2, "net (GND)");
  if (GuiButton("Name", 0, 1)) NameSelectedNet();
  GuiTextInput(kSizeFieldId, tracing.sizeText, 20, SizeTyped, 2, "board WxH mm");
  GuiLabel(PointerText(), 0, 1, 2);
  GuiRowEnd();
}

void TraceOnCanvas() {
  TTracingState& tracing = Tracing();
  const bool pressed = app.mouseDown && !app.prevMouseDown;
  const bool free = MouseOverCanvas() && !MouseBehindModalBlocked() && !gui.popupBlocking;
  const TTracePoint at = MouseInRectangle();

  if (free && MouseButtonDown(3) && !tracing.laying.empty()) EndTrack();
  if (tracing.moving) {
    if (!app.mouseDown || !tracing.selected) {
      tracing.moving = false;
    } else if (at != tracing.moveFrom) {
      // The drag's first step starts an edit in the history; the rest lengthen it.
      EditTraces(EditMoving(app.traces, *tracing.selected, at.x - tracing.moveFrom.x, at.y - tracing.moveFrom.y),
                 tracing.dragStarted);
      tracing.dragStarted = true;
      tracing.moveFrom = at;
    }
  }
  if (pressed && free) {
    switch (tracing.tool) {
      case TTraceTool::Track: LayTrackPoint(at); break;
      case TTraceTool::Via: PlaceVia(at); break;
      case TTraceTool::Pad: PlacePad(at); break;
      case TTraceTool::Measure: MeasureTo(at); break;
      case TTraceTool::Select: {
        const auto pick = PickItem(app.traces, at, TracedFace(), Reach(), Scale());
        tracing.selected = pick ? std::optional<TItemRef>(pick->item) : std::nullopt;
        tracing.moving = pick.has_value();
        tracing.dragStarted = false;
        tracing.moveFrom = at;
        break;
      }
    }
  }
  // The nets follow every edit as it is made.
  const TNetlist& nets = CurrentNets();
  const auto hovered = MouseOverCanvas() ? PickItem(app.traces, at, TracedFace(), Reach(), Scale()) : std::nullopt;
  tracing.hoveredNet = hovered ? nets.NetOf(hovered->item) : -1;
}
