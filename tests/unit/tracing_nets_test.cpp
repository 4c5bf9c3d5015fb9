// Nets from geometry: what a track end joins, what a via joins, what stays apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracing/nets.h"
#include "tracing/trace_edits.h"

namespace {

// At the nominal scale (no board size): 10 frame pixels per mm.
TBoardScale Nominal() { return BoardScale(TTraces{}, 1004, 578); }

// The name is left unset, so a test that needs a named net sets `netName` itself. At 10 pixels per
// mm the default width is 2 pixels.
TTraceTrack Track(TFace face, std::vector<TTracePoint> points, double widthMm = 0.2) {
  TTraceTrack track;
  track.face = face;
  track.widthMm = widthMm;
  track.points = std::move(points);
  return track;
}

// The connectivity cases lean on this radius: an end at (100, 0) is about 1.6 pixels from a via at
// (101.5, 0.5) and joins it, but 5 pixels from one at (105, 0) and does not.
TTraceVia Via(TTracePoint at) {
  TTraceVia via;
  via.at = at;
  via.diameterMm = 0.6;  // 3 pixels of radius at the nominal scale
  return via;
}

// With 5 pixels of reach each way, a pad at (53, 46) covers a track end at (50, 50), which is 3
// pixels off in x and 4 in y. Whether they join then depends on the side alone.
TTracePad Pad(TTracePoint at, TTracePad::TSide side, std::string pin = "") {
  TTracePad pad;
  pad.at = at;
  pad.side = side;
  pad.widthMm = 1.0;  // +-5 pixels
  pad.heightMm = 1.0;
  pad.pin = std::move(pin);
  return pad;
}

// Compares positions in the netlist's own list of nets, so both items have to be looked up in the
// same netlist; positions from two netlists say nothing about each other.
bool SameNet(const TNetlist& netlist, TItemRef a, TItemRef b) { return netlist.NetOf(a) == netlist.NetOf(b); }

// These refer to items by their place in the vectors of `TTraces`, so they hold only while no
// earlier item of the same kind is removed.
constexpr TItemRef kTrack0{TItemRef::TKind::Track, 0};
constexpr TItemRef kTrack1{TItemRef::TKind::Track, 1};
constexpr TItemRef kVia0{TItemRef::TKind::Via, 0};
constexpr TItemRef kPad0{TItemRef::TKind::Pad, 0};

TEST(TracingNets, ConnectivityCases) {
  struct Case {
    const char* name;
    TTraces traces;
    TItemRef a, b;
    bool joined;
  };
  // The braces fill `TTraces` in order: tracks, vias, pads, then a member left at its default.
  // Cases come in pairs that differ in one respect, such as the face or the distance, so a failure
  // points at the rule that broke.
  const std::vector<Case> cases = {
      {"end on a via", {{Track(TFace::A, {{0, 0}, {100, 0}})}, {Via({101.5, 0.5})}, {}, {}}, kTrack0, kVia0, true},
      {"end beside a via", {{Track(TFace::A, {{0, 0}, {100, 0}})}, {Via({105, 0})}, {}, {}}, kTrack0, kVia0, false},
      {"end on a pad of its face",
       {{Track(TFace::B, {{0, 0}, {50, 50}})}, {}, {Pad({53, 46}, TTracePad::TSide::B)}, {}}, kTrack0, kPad0, true},
      {"end on a pad of the other face",
       {{Track(TFace::A, {{0, 0}, {50, 50}})}, {}, {Pad({53, 46}, TTracePad::TSide::B)}, {}}, kTrack0, kPad0, false},
      {"end on a through-hole pad",
       {{Track(TFace::B, {{0, 0}, {50, 50}})}, {}, {Pad({50, 50}, TTracePad::TSide::Through)}, {}}, kTrack0, kPad0, true},
      {"end on another track's end",
       {{Track(TFace::A, {{0, 0}, {40, 0}}), Track(TFace::A, {{40, 0}, {40, 40}})}, {}, {}, {}}, kTrack0, kTrack1, true},
      {"end on a segment's middle",
       {{Track(TFace::A, {{0, 0}, {100, 0}, {100, 80}}), Track(TFace::A, {{100, 40}, {160, 40}})}, {}, {}, {}},
       kTrack0, kTrack1, true},
      {"tracks crossing without a joint",
       {{Track(TFace::A, {{0, 0}, {100, 100}}), Track(TFace::A, {{0, 100}, {100, 0}})}, {}, {}, {}}, kTrack0, kTrack1,
       false},
      {"ends meeting on different faces",
       {{Track(TFace::A, {{0, 0}, {40, 0}}), Track(TFace::B, {{40, 0}, {40, 40}})}, {}, {}, {}}, kTrack0, kTrack1, false},
      {"a via joining the faces",
       {{Track(TFace::A, {{0, 0}, {40, 0}}), Track(TFace::B, {{40, 0}, {40, 40}})}, {Via({40, 0})}, {}, {}}, kTrack0,
       kTrack1, true},
      {"a via on a pad", {{}, {Via({10, 10})}, {Pad({12, 10}, TTracePad::TSide::A)}, {}}, kVia0, kPad0, true},
  };
  for (const Case& c : cases) {
    const TNetlist netlist = BuildNetlist(c.traces, Nominal());
    // A plain expectation rather than an assertion lets the remaining cases run after one fails,
    // and the name tells which it was.
    EXPECT_EQ(SameNet(netlist, c.a, c.b), c.joined) << c.name;
  }
}

// The two tracks end at the same point but on different faces, so the via alone holds them
// together. The single net is asserted first, since a split proves nothing if they were never
// joined.
TEST(TracingNets, DeletingTheJointSplitsTheNet) {
  TTraces traces;
  traces.tracks = {Track(TFace::A, {{0, 0}, {40, 0}}), Track(TFace::B, {{40, 0}, {40, 40}})};
  traces.vias = {Via({40, 0})};
  ASSERT_EQ(BuildNetlist(traces, Nominal()).nets.size(), 1u);
  // The edit is worked out from the traces before it is applied to them. Removing a via leaves the
  // track indices alone, so `kTrack0` and `kTrack1` still name the same tracks below.
  ApplyEdit(traces, EditRemoving(traces, kVia0));
  const TNetlist netlist = BuildNetlist(traces, Nominal());
  EXPECT_EQ(netlist.nets.size(), 2u);
  EXPECT_FALSE(SameNet(netlist, kTrack0, kTrack1));
}

TEST(TracingNets, MovingAViaOrPadTakesItsJointsAlong) {
  TTraces traces;
  // The third track starts 1 pixel from the via's centre, inside its 3 pixel radius but not at the
  // centre. It shows that a move carries only the ends placed on the centre, not everything within
  // reach.
  traces.tracks = {Track(TFace::A, {{0, 0}, {40, 0}}), Track(TFace::B, {{40, 0}, {40, 40}}),
                   Track(TFace::A, {{41, 0}, {80, 0}})};  // near the via, not on it
  traces.vias = {Via({40, 0})};
  traces.pads = {Pad({40, 40}, TTracePad::TSide::A)};
  ApplyEdit(traces, EditMoving(traces, kVia0, 5, -5));
  EXPECT_EQ(traces.vias[0].at, (TTracePoint{45, -5}));
  // Both ends at (40, 0) shift by (5, -5) to (45, -5), on A and on B alike, because a via belongs
  // to both faces. The far ends stay put.
  EXPECT_EQ(traces.tracks[0].points, (std::vector<TTracePoint>{{0, 0}, {45, -5}}));
  EXPECT_EQ(traces.tracks[1].points, (std::vector<TTracePoint>{{45, -5}, {40, 40}}));
  EXPECT_EQ(traces.tracks[2].points, (std::vector<TTracePoint>{{41, 0}, {80, 0}}));
  // A pad on A leaves B's track end where it was.
  ApplyEdit(traces, EditMoving(traces, kPad0, 10, 0));
  EXPECT_EQ(traces.pads[0].at, (TTracePoint{50, 40}));
  EXPECT_EQ(traces.tracks[1].points.back(), (TTracePoint{40, 40}));
  // The other two nets are the third track, whose end is now about 6.4 pixels from the via, and
  // the pad, which is on A while the track end it covers is on B.
  EXPECT_EQ(BuildNetlist(traces, Nominal()).nets.size(), 3u);  // the via still joins 0 and 1
}

TEST(TracingNets, NamesComeFromTheUserThenFromAPinThenANumber) {
  TTraces traces;
  traces.tracks = {Track(TFace::A, {{0, 0}, {40, 0}}), Track(TFace::A, {{200, 0}, {240, 0}}),
                   Track(TFace::A, {{400, 0}, {440, 0}})};
  // The pins are given out of order on purpose: U3.7 comes first here, yet R12.2 has to come first
  // in the net's list and supply its name. Each pad sits on one end of the second track.
  traces.pads = {Pad({240, 0}, TTracePad::TSide::A, "U3.7"), Pad({200, 0}, TTracePad::TSide::A, "R12.2")};
  traces.vias = {Via({40, 0})};
  // The name is put on the via only; the first track gets it by sharing the via's net.
  traces.vias[0].netName = "GND";
  const TNetlist netlist = BuildNetlist(traces, Nominal());
  ASSERT_EQ(netlist.nets.size(), 3u);
  EXPECT_EQ(netlist.nets[netlist.NetOf(kTrack0)].name, "GND");
  EXPECT_TRUE(netlist.nets[netlist.NetOf(kTrack0)].userNamed);
  const TNet& pinned = netlist.nets[netlist.NetOf(kTrack1)];
  EXPECT_EQ(pinned.name, "Net-(R12.2)");  // the first pin in order names it
  EXPECT_EQ(pinned.pins, (std::vector<std::string>{"R12.2", "U3.7"}));
  // The only net without a name or a pin is "Net3", not "Net1", so the number is not a count of
  // the numbered nets alone.
  EXPECT_EQ(netlist.nets[netlist.NetOf({TItemRef::TKind::Track, 2})].name, "Net3");
}

// The tracks are 160 pixels apart and on different faces, so nothing but the shared name can unite
// them. Neither counts as unconnected, since each has the other in its net.
TEST(TracingNets, IslandsNamedAlikeAreOneNet) {
  TTraces traces;
  traces.tracks = {Track(TFace::A, {{0, 0}, {40, 0}}), Track(TFace::B, {{200, 0}, {240, 0}})};
  traces.tracks[0].netName = "GND";
  traces.tracks[1].netName = "GND";
  const TNetlist netlist = BuildNetlist(traces, Nominal());
  EXPECT_EQ(netlist.nets.size(), 1u);
  EXPECT_TRUE(netlist.Unconnected().empty());
}

TEST(TracingNets, UnconnectedItemsAreThoseAloneInTheirNet) {
  TTraces traces;
  traces.tracks = {Track(TFace::A, {{0, 0}, {40, 0}}), Track(TFace::A, {{300, 300}, {340, 300}})};
  traces.vias = {Via({40, 0}), Via({500, 500})};
  const std::vector<TItemRef> alone = BuildNetlist(traces, Nominal()).Unconnected();
  // The comparison depends on order: tracks come before vias. The first via is missing from the
  // list because it sits on the end of the first track.
  EXPECT_EQ(alone, (std::vector<TItemRef>{kTrack1, {TItemRef::TKind::Via, 1}}));
}

TEST(TracingNets, TheBoardSizeSetsHowFarAViaReaches) {
  // A 0.6 mm via 4 pixels from a track end: out of reach at 10 px/mm (3 px radius),
  // within it on a board of 50.2 mm across the 1004 pixels (20 px/mm, 6 px radius).
  TTraces traces;
  traces.tracks = {Track(TFace::A, {{0, 0}, {100, 0}})};
  traces.vias = {Via({104, 0})};
  EXPECT_FALSE(SameNet(BuildNetlist(traces, Nominal()), kTrack0, kVia0));
  // The height follows the same scale, 578 / 28.9 = 20 pixels per mm, so the reach grows equally
  // on both axes. The size takes effect through `BoardScale(traces, ...)`; `Nominal()` would
  // ignore it.
  traces.boardSize = TBoardSizeMm{50.2, 28.9};
  EXPECT_TRUE(SameNet(BuildNetlist(traces, BoardScale(traces, 1004, 578)), kTrack0, kVia0));
}

}  // namespace

namespace {

// Segments thrown far across the plane, as a hostile file may hold them, are bucketed in
// larger cells rather than in billions of small ones, and still join where they meet.
TEST(TracingNets, FarFlungSegmentsStillJoinWhereTheyMeet) {
  TTraces traces;
  // The first two tracks share the end (1e6, 1e6). The third crosses the first at the origin, in
  // the middle of both segments, and its ends touch neither track, so it has to stay alone.
  traces.tracks = {Track(TFace::A, {{-1e6, -1e6}, {1e6, 1e6}}), Track(TFace::A, {{1e6, -1e6}, {1e6, 1e6}}),
                   Track(TFace::A, {{-1e6, 1e6}, {5e5, -5e5}})};
  const TNetlist netlist = BuildNetlist(traces, Nominal());
  EXPECT_TRUE(SameNet(netlist, kTrack0, kTrack1));
  EXPECT_FALSE(SameNet(netlist, kTrack0, {TItemRef::TKind::Track, 2}));  // crossing only
  EXPECT_EQ(netlist.Unconnected(), (std::vector<TItemRef>{{TItemRef::TKind::Track, 2}}));
}

}  // namespace
