// The nets kept up to date edit by edit come out as the nets worked out afresh would:
// the same items together, the same given names, pins and names from pins. (Numbered
// names may differ: a net kept up to date keeps its number while others come and go.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tracing/nets.h"
#include "tracing/trace_edits.h"

namespace {

TBoardScale Nominal() { return BoardScale(TTraces{}, 1004, 578); }

TTraceTrack Track(TFace face, std::vector<TTracePoint> points) {
  TTraceTrack track;
  track.face = face;
  track.widthMm = 0.2;
  track.points = std::move(points);
  return track;
}

TTraceVia Via(TTracePoint at, std::string name = "") {
  TTraceVia via;
  via.at = at;
  via.netName = std::move(name);
  return via;
}

TTracePad Pad(TTracePoint at, std::string pin) {
  TTracePad pad;
  pad.at = at;
  pad.pin = std::move(pin);
  return pad;
}

// Each item's net as the set of items it shares it with, with the net's name when it is
// not a number, so two netlists compare whatever their nets' order.
std::string Describe(const TNetlist& netlist, const TTraces& traces) {
  std::string text;
  auto describe = [&](TItemRef::TKind kind, size_t count, const char* letter) {
    for (size_t i = 0; i < count; ++i) {
      const TNet& net = netlist.nets.at(netlist.NetOf({kind, static_cast<int>(i)}));
      text += letter + std::to_string(i) + ":";
      for (const int t : net.tracks) text += " t" + std::to_string(t);
      for (const int v : net.vias) text += " v" + std::to_string(v);
      for (const int p : net.pads) text += " p" + std::to_string(p);
      for (const std::string& pin : net.pins) text += " " + pin;
      if (net.userNamed || !net.pins.empty()) text += " named " + net.name;
      text += "\n";
    }
  };
  describe(TItemRef::TKind::Track, traces.tracks.size(), "t");
  describe(TItemRef::TKind::Via, traces.vias.size(), "v");
  describe(TItemRef::TKind::Pad, traces.pads.size(), "p");
  return text;
}

// Applies the edit, brings the tracker up to date, and checks it against a fresh count;
// then the same for the edit reversed, back to where it began.
void ExpectEditFollowed(TTraces& traces, TNetTracker& tracker, const TTraceEdit& edit, const std::string& name) {
  for (const TTraceEdit& step : {edit, Reversed(edit)}) {
    ApplyEdit(traces, step);
    tracker.Update(traces, step);
    ASSERT_EQ(Describe(tracker.Nets(), traces), Describe(BuildNetlist(traces, Nominal()), traces)) << name;
    size_t items = 0;
    for (const TNet& net : tracker.Nets().nets) items += net.ItemCount();
    EXPECT_EQ(items, traces.tracks.size() + traces.vias.size() + traces.pads.size()) << name;
  }
}

TEST(TracingNetTracker, EachKindOfEditAndItsReversal) {
  // Two tracks on A meet a via; a B track leaves it for a pad; a lone track lies apart.
  TTraces start;
  start.tracks = {Track(TFace::A, {{0, 0}, {40, 0}}), Track(TFace::A, {{40, 0}, {40, 40}}),
                  Track(TFace::B, {{40, 0}, {100, 0}}), Track(TFace::A, {{300, 300}, {340, 300}})};
  start.vias = {Via({40, 0}), Via({340, 300}, "VCC")};
  start.pads = {Pad({100, 0}, "U1.1"), Pad({200, 200}, "R1.2")};
  start.pads[0].side = TTracePad::TSide::B;
  struct Case {
    const char* name;
    std::function<TTraceEdit(const TTraces&, const TNetlist&)> edit;
  };
  const std::vector<Case> cases = {
      {"a track joining two nets",
       [](const TTraces& t, const TNetlist&) { return EditAdding(t, Track(TFace::A, {{0, 0}, {300, 300}})); }},
      {"a track touching nothing", [](const TTraces& t, const TNetlist&) { return EditAdding(t, Track(TFace::B, {{500, 10}, {520, 10}})); }},
      {"a via on a pad", [](const TTraces& t, const TNetlist&) { return EditAdding(t, Via({201, 200})); }},
      {"a pad under a track end", [](const TTraces& t, const TNetlist&) { return EditAdding(t, Pad({340, 300}, "J1.1")); }},
      {"the joint removed, splitting a net", [](const TTraces& t, const TNetlist&) { return EditRemoving(t, {TItemRef::TKind::Via, 0}); }},
      {"the first track removed, the others renumbered",
       [](const TTraces& t, const TNetlist&) { return EditRemoving(t, {TItemRef::TKind::Track, 0}); }},
      {"a named via removed", [](const TTraces& t, const TNetlist&) { return EditRemoving(t, {TItemRef::TKind::Via, 1}); }},
      {"a via moved with its joints", [](const TTraces& t, const TNetlist&) { return EditMoving(t, {TItemRef::TKind::Via, 0}, 7, 3); }},
      {"a track moved off its joints", [](const TTraces& t, const TNetlist&) { return EditMoving(t, {TItemRef::TKind::Track, 1}, 50, 50); }},
      {"a pad moved away", [](const TTraces& t, const TNetlist&) { return EditMoving(t, {TItemRef::TKind::Pad, 0}, 0, 30); }},
      {"a net named", [](const TTraces& t, const TNetlist& n) {
         return EditNamingNet(t, n.nets[n.NetOf({TItemRef::TKind::Track, 0})], {TItemRef::TKind::Track, 0}, "GND");
       }},
      {"an island given the name of another", [](const TTraces& t, const TNetlist& n) {
         return EditNamingNet(t, n.nets[n.NetOf({TItemRef::TKind::Pad, 1})], {TItemRef::TKind::Pad, 1}, "VCC");
       }},
      {"a drag of two steps as one edit", [](const TTraces& t, const TNetlist&) {
         TTraceEdit edit = EditMoving(t, {TItemRef::TKind::Via, 0}, 10, 0);
         TTraces moved = t;
         ApplyEdit(moved, edit);
         edit.Append(EditMoving(moved, {TItemRef::TKind::Via, 0}, 250, 300));
         return edit;
       }},
  };
  for (const Case& c : cases) {
    TTraces traces = start;
    TNetTracker tracker;
    tracker.Rebuild(traces, Nominal());
    ExpectEditFollowed(traces, tracker, c.edit(traces, tracker.Nets()), c.name);
    EXPECT_EQ(traces, start) << c.name << ": the reversed edit is back where it began";
  }
}

// Every item whose segment, centre or pad lies in the box is among those the tracker finds
// near it, and what it finds is each item once, in order, as the traces are now.
void ExpectFoundNear(const TNetTracker& tracker, const TTraces& traces, double x0, double y0, double x1, double y1) {
  const std::vector<TItemRef> found = tracker.ItemsNear(x0, y0, x1, y1);
  const auto has = [&found](TItemRef item) { return std::find(found.begin(), found.end(), item) != found.end(); };
  const auto in = [&](TTracePoint a, TTracePoint b) {
    return std::max(a.x, b.x) >= x0 && std::min(a.x, b.x) <= x1 && std::max(a.y, b.y) >= y0 && std::min(a.y, b.y) <= y1;
  };
  for (size_t t = 0; t < traces.tracks.size(); ++t) {
    const std::vector<TTracePoint>& points = traces.tracks[t].points;
    for (size_t s = 0; s + 1 < points.size(); ++s) {
      if (in(points[s], points[s + 1])) EXPECT_TRUE(has({TItemRef::TKind::Track, static_cast<int>(t)})) << "track " << t;
    }
  }
  for (size_t v = 0; v < traces.vias.size(); ++v) {
    if (in(traces.vias[v].at, traces.vias[v].at)) EXPECT_TRUE(has({TItemRef::TKind::Via, static_cast<int>(v)})) << "via " << v;
  }
  for (size_t p = 0; p < traces.pads.size(); ++p) {
    if (in(traces.pads[p].at, traces.pads[p].at)) EXPECT_TRUE(has({TItemRef::TKind::Pad, static_cast<int>(p)})) << "pad " << p;
  }
  const size_t counts[3] = {traces.tracks.size(), traces.vias.size(), traces.pads.size()};
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_LT(static_cast<size_t>(found[i].index), counts[static_cast<int>(found[i].kind)]);
    if (i > 0) EXPECT_TRUE(std::tie(found[i - 1].kind, found[i - 1].index) < std::tie(found[i].kind, found[i].index));
  }
}

// Hundreds of edits of every kind, at random but the same every run, on a board where
// items often meet: after each, the nets kept up to date are those counted afresh, and
// the items found near a box all those in it.
TEST(TracingNetTracker, FollowsALongRunOfEdits) {
  std::mt19937 random(28);
  auto near = [&](int cells) { return TTracePoint{double(random() % cells) * 20, double(random() % cells) * 20}; };
  TTraces traces;
  TNetTracker tracker;
  tracker.Rebuild(traces, Nominal());
  for (int step = 0; step < 400; ++step) {
    const int kind = static_cast<int>(random() % 3);
    const size_t counts[3] = {traces.tracks.size(), traces.vias.size(), traces.pads.size()};
    const int action = static_cast<int>(random() % 10);
    TTraceEdit edit;
    if (counts[kind] == 0 || action < 5) {
      if (kind == 0) edit = EditAdding(traces, Track(random() % 2 ? TFace::A : TFace::B, {near(8), near(8), near(8)}));
      if (kind == 1) edit = EditAdding(traces, Via(near(8)));
      if (kind == 2) edit = EditAdding(traces, Pad(near(8), random() % 2 ? "U" + std::to_string(random() % 9) + ".1" : ""));
    } else {
      const TItemRef item{static_cast<TItemRef::TKind>(kind), static_cast<int>(random() % counts[kind])};
      if (action < 7) {
        edit = EditRemoving(traces, item);
      } else if (action < 9) {
        edit = EditMoving(traces, item, double(random() % 3) * 20 - 20, double(random() % 3) * 20 - 20);
      } else {
        const TNetlist& nets = tracker.Nets();
        edit = EditNamingNet(traces, nets.nets[nets.NetOf(item)], item, random() % 2 ? "GND" : "N" + std::to_string(step));
      }
    }
    ApplyEdit(traces, edit);
    tracker.Update(traces, edit);
    ASSERT_EQ(Describe(tracker.Nets(), traces), Describe(BuildNetlist(traces, Nominal()), traces)) << "step " << step;
    const TTracePoint corner = near(8);
    const double side = double(random() % 4) * 15;
    ExpectFoundNear(tracker, traces, corner.x - side, corner.y - side, corner.x + side, corner.y + side);
  }
  ExpectFoundNear(tracker, traces, -HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL);
  EXPECT_GT(traces.tracks.size() + traces.vias.size() + traces.pads.size(), 20u);
}

}  // namespace
