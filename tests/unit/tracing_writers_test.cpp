// The board writers' own rules: lengths in mm, the size they need, the bottom face kept
// where it lies, the CSV's quoting. KiCad and an XML parser read the files in
// tests/tracing/check_board_exports.py.
#include <gtest/gtest.h>

#include <string>

#include "tracing/board_writers.h"

namespace {

constexpr TTraceFrame kFrame{1004, 578};

// A 100.4 x 57.8 mm board: 10 frame pixels per mm on both axes.
TTraces ViaBetweenFaces() {
  // The tracks meet at the via in (200, 50), and only the via is named, so a writer has to carry
  // "SDA" over to both tracks through the net.
  TTraces traces;
  traces.boardSize = TBoardSizeMm{100.4, 57.8};
  TTraceTrack top;
  top.face = TFace::A;
  top.widthMm = 0.25;
  top.points = {{100, 50}, {200, 50}};
  TTraceTrack bottom = top;
  bottom.face = TFace::B;
  bottom.widthMm = 0.5;
  bottom.points = {{200, 50}, {200, 300}};
  traces.tracks = {top, bottom};
  TTraceVia via;
  via.at = {200, 50};
  via.netName = "SDA";
  traces.vias = {via};
  return traces;
}

TEST(TracingWriters, MillimetresAreFixedPointWithoutTrailingZeros) {
  // Four decimals are kept. -0.00001 rounds to zero and has to lose its sign as well, giving "0"
  // and not "-0".
  const std::pair<double, const char*> cases[] = {
      {0, "0"}, {1.5, "1.5"}, {-0.00001, "0"}, {12.34567, "12.3457"}, {100, "100"}, {-3.25, "-3.25"}};
  for (const auto& [mm, text] : cases) EXPECT_EQ(MmText(mm), text) << mm;
}

TEST(TracingWriters, BoardAndDrawingNeedTheBoardSize) {
  TTraces traces = ViaBetweenFaces();
  traces.boardSize.reset();
  std::string error;
  EXPECT_FALSE(WriteKicadBoard(traces, kFrame, error));
  EXPECT_EQ(error, "the board's size in mm is not set");
  // Cleared so that the second check cannot pass on the message left by the first writer.
  error.clear();
  EXPECT_FALSE(WriteTracesSvg(traces, kFrame, error));
  EXPECT_EQ(error, "the board's size in mm is not set");
}

TEST(TracingWriters, BottomCopperIsWrittenWhereItLiesNotMirroredAgain) {
  std::string error;
  const auto board = WriteKicadBoard(ViaBetweenFaces(), kFrame, error);
  ASSERT_TRUE(board) << error;
  EXPECT_NE(board->find("(net 1 \"SDA\")"), std::string::npos);
  EXPECT_NE(board->find("(segment (start 10 5) (end 20 5) (width 0.25) (layer \"F.Cu\") (net 1))"), std::string::npos);
  // x = 200 becomes 200 / 10 = 20 mm, just as on the top face. Mirrored across the 100.4 mm width
  // it would read 80.4.
  EXPECT_NE(board->find("(segment (start 20 5) (end 20 30) (width 0.5) (layer \"B.Cu\") (net 1))"), std::string::npos);
  // The fixture sets neither size nor drill, so this also pins down the via's defaults.
  EXPECT_NE(board->find("(via (at 20 5) (size 0.6) (drill 0.3) (layers \"F.Cu\" \"B.Cu\") (net 1))"), std::string::npos);
}

TEST(TracingWriters, NetsCsvListsPinsAndViasAndQuotesWhatNeedsIt) {
  TTraces traces = ViaBetweenFaces();
  traces.vias[0].netName = "A,\"B\"";
  TTracePad pad;
  pad.at = {200, 300};
  pad.side = TTracePad::TSide::B;
  pad.pin = "U3.7";
  traces.pads = {pad};
  // Everything is one net, hence one row: the pad lies on the bottom track's far end. The name is
  // wrapped in quotes for its comma, and its own quotes are doubled.
  EXPECT_EQ(WriteNetsCsv(traces, kFrame), "net,pins,vias\n\"A,\"\"B\"\"\",U3.7,1\n");
}

}  // namespace
