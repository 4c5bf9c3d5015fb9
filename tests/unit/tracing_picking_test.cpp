// What the editing tools find under the pointer and where a new track point lands.
#include <gtest/gtest.h>

#include "tracing/picking.h"

namespace {

TBoardScale Nominal() { return BoardScale(TTraces{}, 1004, 578); }  // 10 px per mm

// The items lie on two rows 50 pixels apart, far more than the reach of 5 or 6 used below, so a
// probe beside one item cannot catch another by accident. The via keeps its default diameter,
// which the distance expected in the picking test relies on.
TTraces Board() {
  TTraces traces;
  TTraceTrack top;
  top.face = TFace::A;
  top.widthMm = 0.2;
  top.points = {{0, 0}, {100, 0}};
  TTraceTrack bottom = top;
  bottom.face = TFace::B;
  bottom.points = {{0, 50}, {100, 50}};
  traces.tracks = {top, bottom};
  TTraceVia via;
  via.at = {200, 0};
  traces.vias = {via};
  TTracePad pad;
  pad.at = {200, 50};
  pad.side = TTracePad::TSide::B;
  traces.pads = {pad};
  return traces;
}

// An end wins over a nearer point of its own segment: from (97, 3) the segment is 3 pixels away at
// (97, 0) and the end about 4.2, yet the point lands on (100, 0). With nothing to join within
// reach, the point comes back unchanged.
TEST(TracingPicking, TrackPointsSnapToWhatTheyWouldJoin) {
  const struct {
    const char* what;
    TTracePoint p;
    TFace face;
    TTracePoint expected;
  } cases[] = {
      {"onto a via centre", {203, 2}, TFace::A, {200, 0}},
      {"onto a via from the other face too", {203, 2}, TFace::B, {200, 0}},
      {"onto a pad of its face", {196, 53}, TFace::B, {200, 50}},
      {"not onto a pad of the other face", {196, 53}, TFace::A, {196, 53}},
      {"onto a track end before its segment", {97, 3}, TFace::A, {100, 0}},
      {"onto a segment's nearest point", {50, 4}, TFace::A, {50, 0}},
      {"not onto the other face's track", {50, 46}, TFace::A, {50, 46}},
      {"nothing within reach", {150, 25}, TFace::A, {150, 25}},
  };
  for (const auto& c : cases) {
    const TTracePoint snapped = SnapTrackPoint(Board(), c.p, c.face, 6);
    EXPECT_EQ(snapped, c.expected) << c.what;
  }
}

TEST(TracingPicking, PicksTheNearestItemAndTheShownFaceOnATie) {
  const TTraces traces = Board();
  const auto via = PickItem(traces, {204, 0}, TFace::A, 5, Nominal());
  ASSERT_TRUE(via);
  EXPECT_EQ(via->item, (TItemRef{TItemRef::TKind::Via, 0}));
  EXPECT_DOUBLE_EQ(via->distance, 1);  // 4 from the centre, the via's radius is 3
  EXPECT_FALSE(PickItem(traces, {150, 25}, TFace::A, 5, Nominal()));

  TTraces stacked = traces;
  // Only the points change, so this track is still on B. From (50, 2) both tracks are equally far,
  // and the face passed in has to decide.
  stacked.tracks[1].points = {{0, 0}, {100, 0}};  // the bottom track right under the top one
  EXPECT_EQ(PickItem(stacked, {50, 2}, TFace::A, 5, Nominal())->item, (TItemRef{TItemRef::TKind::Track, 0}));
  EXPECT_EQ(PickItem(stacked, {50, 2}, TFace::B, 5, Nominal())->item, (TItemRef{TItemRef::TKind::Track, 1}));
}

// The numbers may be parted by an x, an asterisk or just a space, with spaces around them. Both
// must be above zero and within an upper limit, and text left over, such as a unit, rejects the
// whole entry.
TEST(TracingPicking, BoardSizeAsTyped) {
  const struct {
    const char* text;
    std::optional<TBoardSizeMm> size;
  } cases[] = {
      {"100 x 80", TBoardSizeMm{100, 80}}, {"100x80", TBoardSizeMm{100, 80}}, {" 52.5 *30 ", TBoardSizeMm{52.5, 30}},
      {"100 80", TBoardSizeMm{100, 80}},   {"100", std::nullopt},             {"100 x 0", std::nullopt},
      {"-5 x 3", std::nullopt},            {"100 x 80 mm", std::nullopt},     {"20000 x 10", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseBoardSize(c.text), c.size) << c.text;
}

// The same rules for a single number: blank text, zero, negatives, a trailing unit and 20000 all
// give no value.
TEST(TracingPicking, LengthAsTyped) {
  const struct {
    const char* text;
    std::optional<double> length;
  } cases[] = {{"25.4", 25.4}, {" 3 ", 3.0}, {"0", std::nullopt}, {"-2", std::nullopt}, {"2 mm", std::nullopt},
               {"20000", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParseLengthMm(c.text), c.length) << c.text;
}

TEST(TracingPicking, BoardSizeFromTwoPointsAKnownDistanceApart) {
  // A 100 x 80 mm board on a 1000 x 500 frame: 10 px per mm across, 6.25 down.
  const struct {
    TTracePoint a, b;
    // `aspect` is the board's height over its width. In the third case the points span 0.3 of the
    // width and 0.5 of the height, which is 0.4 of the width at 0.8; together that is 0.5 of the
    // width, so 50 mm makes it 100 wide and 80 high.
    double mm, aspect;
    std::optional<TBoardSizeMm> size;
  } cases[] = {
      {{100, 100}, {600, 100}, 50, 0.8, TBoardSizeMm{100, 80}},   // across
      {{100, 100}, {100, 350}, 40, 0.8, TBoardSizeMm{100, 80}},   // down
      {{100, 100}, {400, 350}, 50, 0.8, TBoardSizeMm{100, 80}},   // 30 mm across, 40 down
      {{100, 100}, {600, 100}, 25, 0.5, TBoardSizeMm{50, 25}},
      {{100, 100}, {100, 100}, 50, 0.8, std::nullopt},            // one point
      {{100, 100}, {100.001, 100}, 50, 0.8, std::nullopt},         // no board that large
  };
  for (const auto& c : cases) {
    const auto size = BoardSizeFromDistance(c.a, c.b, c.mm, c.aspect, 1000, 500);
    // Asserted so that the sizes are read below only when both exist; the cases that expect none
    // stop at the `continue`. The last one would need a board of 5e7 mm.
    ASSERT_EQ(size.has_value(), c.size.has_value()) << c.mm;
    if (!size) continue;
    EXPECT_NEAR(size->width, c.size->width, 1e-9);
    EXPECT_NEAR(size->height, c.size->height, 1e-9);
  }
}

}  // namespace
