/*
 * Shows the nets of the traced board as a scrollable panel over the right of the canvas, and turns
 * the mouse on it into scrolling, a hovered net or a jump of the view. Input and drawing both take
 * their lines from Lines(), a list kept in the tracing state, and their boxes from the canvas
 * size, so a click meets the line that is drawn. The scroll position is the index of the top line;
 * input stores it clamped, and drawing only limits its own copy. Lines refer to nets by index, so
 * they hold only for the revision they were made from.
 */
#include "app/tracing/net_list.h"

#include <algorithm>
#include <cstdio>

#include "app/app_state.h"
#include "app/input_focus.h"
#include "app/tracing/trace_tools.h"
#include "app/view_transform.h"
#include "gui/gui.h"
#include "platform/draw.h"

namespace {

constexpr int kListWidth = 320;
constexpr int kLineHeight = 18;
constexpr int kTextInset = 6;
constexpr int kBarWidth = 8;
constexpr int kWheelLines = 3;

TTracingState& Tracing() { return app.tracing; }

struct TBox {
  int x, y, w, h;
  // The right and bottom edges are outside, so a pixel between the lines and the bar beside them
  // belongs to just one of the two.
  bool Holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The whole list; its lines start below the count.
TBox ListBox() { return {kCanvasX + CanvasWidth() - kListWidth, kCanvasY, kListWidth, CanvasHeight()}; }
TBox LinesBox() {
  const TBox list = ListBox();
  return {list.x, list.y + kLineHeight + 4, list.w - kBarWidth, list.h - kLineHeight - 4};
}
TBox BarBox() {
  const TBox lines = LinesBox();
  return {lines.x + lines.w, lines.y, kBarWidth, lines.h};
}
// Rounded down, so a line that would not fit whole is not drawn: 578 pixels give 32 lines and
// leave 2 spare.
int LinesShown() { return LinesBox().h / kLineHeight; }

std::string FaceName(TFace face) { return face == TFace::A ? "A" : "B"; }

// Where an item lies, in mm once the board's size is known: how a user tells apart the
// items joined to nothing.
std::string PlaceText(TTracePoint at) {
  if (!app.traces.boardSize) return "";
  const TTracePoint mm = BoardScale(app.traces, CanvasWidth(), CanvasHeight()).ToMm(at);
  char text[48];
  std::snprintf(text, sizeof text, " at %.1f, %.1f mm", mm.x, mm.y);
  return text;
}

// A track is placed by its first point. A pad whose pin is "3" may read "alone: pad 3 at 12.5,
// 40.0 mm".
std::string AloneText(TItemRef item) {
  switch (item.kind) {
    case TItemRef::TKind::Track: {
      const TTraceTrack& track = app.traces.tracks[item.index];
      return "alone: track on " + FaceName(track.face) + PlaceText(track.points.front());
    }
    case TItemRef::TKind::Via: return "alone: via" + PlaceText(app.traces.vias[item.index].at);
    case TItemRef::TKind::Pad: {
      const TTracePad& pad = app.traces.pads[item.index];
      return "alone: pad" + (pad.pin.empty() ? "" : " " + pad.pin) + PlaceText(pad.at);
    }
  }
  return "";
}

std::string Counted(size_t count, const char* one) {
  return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

// Tracks are counted only for a net with neither pins nor vias, which would otherwise show nothing
// but its name, as in "N1, 3 tracks".
std::string NetText(const TNet& net) {
  std::string text = net.name;
  for (const std::string& pin : net.pins) text += " " + pin;
  if (!net.vias.empty()) text += ", " + Counted(net.vias.size(), "via");
  if (net.pins.empty() && net.vias.empty()) text += ", " + Counted(net.tracks.size(), "track");
  return text;
}

// The net must hold an item, as the last case takes the first pad unchecked; Lines() skips empty
// nets before calling this.
TItemRef FirstItem(const TNet& net) {
  if (!net.tracks.empty()) return {TItemRef::TKind::Track, net.tracks.front()};
  if (!net.vias.empty()) return {TItemRef::TKind::Via, net.vias.front()};
  return {TItemRef::TKind::Pad, net.pads.front()};
}

// The lines for the nets as they are now, made again only after an edit.
const TNetList& Lines() {
  TNetList& list = Tracing().netList;
  if (list.revision == Tracing().revision) return list;
  const TNetlist& nets = CurrentNets();
  std::vector<TNetListLine> alone, joined;
  for (size_t n = 0; n < nets.nets.size(); ++n) {
    const TNet& net = nets.nets[n];
    if (net.ItemCount() == 0) continue;  // kept for a later net to take
    const TItemRef item = FirstItem(net);
    if (net.ItemCount() == 1) {
      alone.push_back({item, static_cast<int>(n), true, AloneText(item)});
    } else {
      joined.push_back({item, static_cast<int>(n), false, NetText(net)});
    }
  }
  // Names compare as plain text, so "N10" comes before "N2"; nets of the same name keep their
  // netlist order.
  std::stable_sort(joined.begin(), joined.end(),
                   [&nets](const TNetListLine& a, const TNetListLine& b) { return nets.nets[a.net].name < nets.nets[b.net].name; });
  // Counted before the move below, after which `alone` can no longer be relied on for its size.
  list.aloneCount = static_cast<int>(alone.size());
  list.lines = std::move(alone);
  list.lines.insert(list.lines.end(), joined.begin(), joined.end());
  list.revision = Tracing().revision;
  return list;
}

int MaxTop() { return std::max(0, static_cast<int>(Lines().lines.size()) - LinesShown()); }

// The net's extent in the rectangle's frame.
struct TExtent {
  // Starts inside out, so the first point added sets all four sides.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void Add(TTracePoint p) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
};

// Takes in track points and the centres of vias and pads, not their widths or sizes.
TExtent NetExtent(const TNet& net) {
  TExtent extent;
  for (const int t : net.tracks) {
    for (const TTracePoint& p : app.traces.tracks[t].points) extent.Add(p);
  }
  for (const int v : net.vias) extent.Add(app.traces.vias[v].at);
  for (const int p : net.pads) extent.Add(app.traces.pads[p].at);
  return extent;
}

// Selects the line's item and brings its net into the middle of the part of the view the
// list leaves free, zooming out while the net is wider or taller than that part.
void JumpTo(const TNetListLine& line) {
  TTracingState& tracing = Tracing();
  tracing.selected = line.item;
  tracing.moving = false;
  const TExtent extent = NetExtent(CurrentNets().nets[line.net]);
  TBlendView& view = app.blendView;
  const int width = CanvasWidth(), height = CanvasHeight();
  const double freeWidth = width - kListWidth;
  const TVec2 centre{freeWidth / 2, height / 2.0};
  // Stops at step 0 even if the net is still too large. On a canvas 1000 wide, 680 are free, so a
  // net 500 wide at zoom 2 takes another step out.
  while (view.zoomStep > 0 &&
         ((extent.x1 - extent.x0) * view.Zoom() > freeWidth || (extent.y1 - extent.y0) * view.Zoom() > height)) {
    view.ZoomAbout(centre, -1, width, height);
  }
  // Measured after the zooming, which moves the net on the screen: a middle now at x 900 with the
  // free part's centre at 340 needs a pan of -560.
  const TVec2 at = view.RectangleToScreen({(extent.x0 + extent.x1) / 2, (extent.y0 + extent.y1) / 2});
  view.PanBy(centre.x - at.x, centre.y - at.y, width, height);
}

// The line under the pointer, or -1.
int LineUnderPointer() {
  const TBox lines = LinesBox();
  if (!lines.Holds(app.mouseX, app.mouseY)) return -1;
  const int index = Tracing().netListTop + (app.mouseY - lines.y) / kLineHeight;
  return index < static_cast<int>(Lines().lines.size()) ? index : -1;
}

bool ListShown() { return Tracing().on && Tracing().netListOn; }

}  // namespace

void NetListToggle() { GuiToggleButton("List", Tracing().netListOn, 1); }

void ToggleNetList() { Tracing().netListOn = !Tracing().netListOn; }

int NetListCoveredWidth() { return ListShown() ? kListWidth : 0; }

bool MouseOverNetList() { return ListShown() && ListBox().Holds(app.mouseX, app.mouseY); }

void NetListInput() {
  if (!ListShown()) return;
  TTracingState& tracing = Tracing();
  const bool free = MouseOverNetList() && !MouseBehindModalBlocked() && !gui.popupBlocking;
  if (free) tracing.netListTop -= gui.mouseWheelDelta * kWheelLines;
  // Held on the bar, the list follows the pointer: the bar stands for all the lines.
  const TBox bar = BarBox();
  const int count = static_cast<int>(Lines().lines.size());
  if (free && app.mouseDown && bar.Holds(app.mouseX, app.mouseY)) {
    tracing.netListTop = (app.mouseY - bar.y) * count / bar.h - LinesShown() / 2;
  }
  // Done wherever the pointer is, since an edit or a taller canvas can lower the limit, and before
  // the line under the pointer is worked out from it.
  tracing.netListTop = std::clamp(tracing.netListTop, 0, MaxTop());
  const int line = free ? LineUnderPointer() : -1;
  if (line < 0) return;
  const TNetListLine& chosen = Lines().lines[line];
  tracing.hoveredNet = chosen.net;
  // Only the frame in which the button goes down jumps, so holding it does not repeat the jump.
  if (app.mouseDown && !app.prevMouseDown) JumpTo(chosen);
}

void DrawNetList() {
  if (!ListShown()) return;
  int r, g, b;
  GetColor(r, g, b);
  const float alpha = GetAlpha();
  SetAlpha(1);
  const TNetList& list = Lines();
  const TBox box = ListBox(), lines = LinesBox();
  GuiSetColor(*gui.backgroundColor);
  GuiDrawRect(box.x, box.y, box.w, box.h);
  GuiSetColor(*gui.textColor);
  const int joined = static_cast<int>(list.lines.size()) - list.aloneCount;
  GuiDrawText(Counted(joined, "net") + ", " + std::to_string(list.aloneCount) + " alone", box.x + kTextInset, box.y + 2);

  const int lit = LitNet();
  const int top = std::min(Tracing().netListTop, MaxTop());
  const int end = std::min(static_cast<int>(list.lines.size()), top + LinesShown());
  for (int i = top; i < end; ++i) {
    const TNetListLine& line = list.lines[i];
    const int y = lines.y + (i - top) * kLineHeight;
    if (line.net == lit) {
      GuiSetColor(*gui.secondaryAccentColor);
      GuiDrawRect(lines.x, y, lines.w, kLineHeight);
    }
    if (line.alone) {
      GuiSetColor(kAloneColour.r, kAloneColour.g, kAloneColour.b);
    } else {
      GuiSetColor(*gui.textColor);
    }
    GuiDrawText(GuiFitText(line.text, lines.w - 2 * kTextInset), lines.x + kTextInset, y + 1);
  }
  // With more lines than fit, the count divided by below is above zero.
  if (MaxTop() > 0) {
    const TBox bar = BarBox();
    GuiSetColor(*gui.backgroundColorDark);
    GuiDrawRect(bar.x, bar.y, bar.w, bar.h);
    const int count = static_cast<int>(list.lines.size());
    GuiSetColor(*gui.secondaryColor);
    GuiDrawRect(bar.x, bar.y + top * bar.h / count, bar.w, std::max(8, LinesShown() * bar.h / count));
  }
  SetAlpha(alpha);
  SetColor(r, g, b);
}
