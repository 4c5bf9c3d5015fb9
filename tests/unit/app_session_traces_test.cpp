// Traces in the session file: kept exactly, absent when there are none, members of newer
// builds kept, and every kind of broken traces section refused with its reason.
#include <gtest/gtest.h>

#include <string>

#include "app/sessions/session.h"

namespace {

// The tests here edit the text of one sample session instead of keeping session files of their
// own. The sample is built in memory and written out, then either read straight back and compared,
// or changed by a text replacement and read again, so that the reader must keep the change or
// refuse it with an exact message. The sample's values and the order of its items are therefore
// part of the replaced patterns and the expected messages, and changing one means changing the
// others.
TSession TracedSession() {
  TSession session;
  session.slots[1].corners = {270, 250, 724, 250, 724, 568, 270, 568};
  session.traces.boardSize = TBoardSizeMm{100.4, 57.8};
  TTraceTrack top;
  top.face = TFace::A;
  top.widthMm = 0.25;
  top.points = {{100.125, 50.5}, {200, 50.5}};
  top.netName = "SDA";
  TTraceTrack bottom;
  bottom.face = TFace::B;
  bottom.widthMm = 0.4;
  // The long fraction has 15 significant digits, so a writer that rounds to fewer fails the exact
  // comparison after reading.
  bottom.points = {{200, 50.5}, {200, 300}, {260.333333333333, 320}};
  session.traces.tracks = {top, bottom};
  // The via keeps its default sizes; the case of a drill wider than the via looks for the default
  // diameter as "0.6" in the text.
  TTraceVia via;
  via.at = {200, 50.5};
  session.traces.vias = {via};
  TTracePad smd;
  smd.at = {260.333333333333, 320};
  smd.side = TTracePad::TSide::B;
  smd.widthMm = 1.2;
  smd.heightMm = 0.8;
  smd.pin = "U3.7";
  TTracePad through;
  through.at = {100.125, 50.5};
  through.side = TTracePad::TSide::Through;
  through.drillMm = 0.8;
  through.pin = "J1.1";
  // The order gives the indices in the messages: pads[0] has a side of B and a pin U3.7, pads[1]
  // has the drill.
  session.traces.pads = {smd, through};
  return session;
}

std::string Written(const TSession& session) {
  std::string error;
  const auto text = WriteSessionText(session, error);
  EXPECT_TRUE(text) << error;
  return text.value_or("");
}

// Changes only the first occurrence. A pattern that is not found fails the test and leaves the
// text as it was, so a case cannot pass unnoticed on unchanged input.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(SessionTraces, RoundTripKeepsEveryItemExactly) {
  std::string error;
  const auto read = ReadSessionText(Written(TracedSession()), error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(*read, TracedSession());
}

TEST(SessionTraces, ASessionWithoutTracesIsWrittenAsBefore) {
  TSession session = TracedSession();
  session.traces = {};
  const std::string text = Written(session);
  EXPECT_EQ(text.find("traces"), std::string::npos);
  std::string error;
  EXPECT_EQ(*ReadSessionText(text, error), session);
}

TEST(SessionTraces, MembersOfANewerBuildAreWrittenBack) {
  const std::string newer = Replaced(Written(TracedSession()), "\"traces\": {",
                                     "\"lens\": {\"k1\": 0.01, \"centre\": [1, 2]},\n  \"traces\": {");
  std::string error;
  const auto read = ReadSessionText(newer, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->traces, TracedSession().traces);
  const std::string again = Written(*read);
  EXPECT_NE(again.find("\"lens\""), std::string::npos);
  // Comparing the members after a second reading checks their values too, not just that the name
  // is still there.
  EXPECT_EQ(ReadSessionText(again, error)->unknownMembers, read->unknownMembers);
}

std::string ManyPoints(size_t count) {
  std::string points = "[";
  for (size_t i = 0; i < count; ++i) points += "[1,2],";
  // The last comma becomes the closing bracket: a count of 2 gives [[1,2],[1,2]]. The count must
  // be at least 1, or the opening bracket would be overwritten.
  points.back() = ']';
  return points;
}

TEST(SessionTraces, BrokenTracesGiveTheirReason) {
  const std::string valid = Written(TracedSession());
  // Where a value is swapped for another kind, the old one is kept under the name "old", so the
  // text stays well-formed and only the intended fault is met. Patterns that span lines also
  // depend on the writer's indentation.
  const struct {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"traces not an object", Replaced(valid, "\"traces\": {", "\"traces\": 3, \"old\": {"),
       "\"traces\" should be an object"},
      {"tracks not a list", Replaced(valid, "\"tracks\": [", "\"tracks\": {\"a\": 1}, \"old\": ["),
       "\"traces.tracks\" should be a list"},
      {"unknown face", Replaced(valid, "\"face\": \"A\"", "\"face\": \"C\""),
       "\"traces.tracks[0].face\" should be \"A\" or \"B\""},
      {"zero width", Replaced(valid, "\"width\": 0.25", "\"width\": 0"), "\"traces.tracks[0].width\" is out of range"},
      {"one point", Replaced(valid, "[\n            100.125,\n            50.5\n          ],", ""),
       "\"traces.tracks[0].points\" should be a list of two points or more"},
      {"a point of three numbers", Replaced(valid, "100.125,\n            50.5\n", "100.125,\n            50.5, 7\n"),
       "\"traces.tracks[0].points[0]\" should hold 2 entries"},
      {"huge coordinate", Replaced(valid, "100.125,\n            50.5\n", "1e300,\n            50.5\n"),
       "\"traces.tracks[0].points[0][0]\" is out of range"},
      {"drill wider than the via", Replaced(valid, "\"diameter\": 0.6", "\"diameter\": 0.1"),
       "\"traces.vias[0].diameter\" is out of range"},
      {"unknown pad side", Replaced(valid, "\"side\": \"B\"", "\"side\": \"top\""),
       "\"traces.pads[0].side\" should be \"A\", \"B\" or \"through\""},
      {"through-hole pad without drill", Replaced(valid, "\"drill\": 0.8,", ""), "\"traces.pads[1].drill\" is missing"},
      {"pin name of a number", Replaced(valid, "\"pin\": \"U3.7\"", "\"pin\": 37"), "\"traces.pads[0].pin\" should be text"},
      {"endless net name", Replaced(valid, "\"net\": \"SDA\"", "\"net\": \"" + std::string(5000, 'N') + "\""),
       "\"traces.tracks[0].net\" is longer than 256 bytes"},
      {"negative board size", Replaced(valid, "\"boardSizeMm\": [\n      100.4", "\"boardSizeMm\": [\n      -100.4"),
       "\"traces.boardSizeMm[0]\" is out of range"},
      {"a track of 200000 points", Replaced(valid, "\"points\": [", "\"points\": " + ManyPoints(200000) + ", \"old\": ["),
       "\"points\" holds more than 100000 entries"},
  };
  for (const auto& c : cases) {
    // A fresh string for each case, so no earlier message can match by chance.
    std::string reason;
    EXPECT_FALSE(ReadSessionText(c.text, reason)) << c.what;
    EXPECT_EQ(reason, c.reason) << c.what;
  }
}

}  // namespace
