// The Blend view's tracing tools on the recording backend: the toggle and the rows it
// swaps, laying and taking back points, pads named in turn, selecting, moving, deleting
// and naming, and keys typed into a field staying there.
#include <gtest/gtest.h>

#include <cctype>

#include "app/app_state.h"
#include "app/tracing/trace_tools.h"
#include "gui/gui.h"
#include "platform/input.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/gui_fixture.h"
#include "support/tracing_band.h"

namespace {

class TraceToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShowBlankBlendView(driver);
  }
  void Key(int code) {
    FeedKeyPress(code);
    driver.Frame(900, 150, false);
  }
  // As a keyboard types: a key press and a character for each.
  void TypeInto(int column, const std::string& text) {
    driver.Click(ColumnCentreX(column) + 31, kToolsY);
    for (const char c : text) {
      FeedKeyPress(std::toupper(static_cast<unsigned char>(c)));
      FeedTypedChar(c);
    }
    driver.Frame(ColumnCentreX(column) + 31, kToolsY, false);
  }
  void ClickButton(const std::string& label) {
    const TDrawCall* text = FindText(recorder, label);
    ASSERT_NE(text, nullptr) << label;
    driver.Click(static_cast<int>(text->x) + 4, static_cast<int>(text->y) + 4);
  }

  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
};

TEST_F(TraceToolsTest, TheToggleSwapsTheMarkToolsForTheTracingTools) {
  EXPECT_NE(FindText(recorder, "Draw"), nullptr);
  EXPECT_EQ(FindText(recorder, "Track"), nullptr);
  ClickButton("Trace");
  EXPECT_TRUE(app.tracing.on);
  driver.Frame(900, 150, false);
  EXPECT_EQ(FindText(recorder, "Draw"), nullptr);
  EXPECT_NE(FindText(recorder, "Track"), nullptr);
  Key('T');
  EXPECT_FALSE(app.tracing.on);
  driver.Frame(900, 150, false);
  EXPECT_NE(FindText(recorder, "Draw"), nullptr);
}

TEST_F(TraceToolsTest, BackspaceTakesAPointBackAndATrackNeedsTwo) {
  Key('T');
  driver.Click(110, 300);
  driver.Click(210, 300);
  driver.Click(210, 400);
  Key(8);
  ASSERT_EQ(app.tracing.laying.size(), 2u);
  Key(27);
  ASSERT_EQ(app.traces.tracks.size(), 1u);
  EXPECT_EQ(app.traces.tracks[0].points, (std::vector<TTracePoint>{{100, 120}, {200, 120}}));
  driver.Click(500, 500);
  Key(27);  // one point is no track
  EXPECT_EQ(app.traces.tracks.size(), 1u);
  EXPECT_TRUE(app.tracing.laying.empty());
}

TEST_F(TraceToolsTest, TheFaceFollowsTheMixAndItsKeyTurnsItRound) {
  Key('T');
  const struct {
    int mixKey;
    bool switched;
    TFace face;
  } cases[] = {{'Z', false, TFace::A}, {'C', false, TFace::B}, {'C', true, TFace::A}, {'A', true, TFace::B}};
  for (const auto& c : cases) {
    Key(c.mixKey);
    if (app.tracing.faceSwitched != c.switched) Key('F');
    app.traces.tracks.clear();
    TracesReplaced();
    driver.Click(110, 300);
    driver.Click(210, 300);
    Key(27);
    ASSERT_EQ(app.traces.tracks.size(), 1u);
    EXPECT_EQ(app.traces.tracks[0].face, c.face) << char(c.mixKey) << c.switched;
  }
}

TEST_F(TraceToolsTest, PadsTakeThePinFieldAndCountOn) {
  Key('T');
  driver.Click(ColumnCentreX(kPadColumn), kToolsY);
  TypeInto(kPinColumn, "TP1.7");
  driver.Click(300, 300);
  driver.Click(320, 300);
  ASSERT_EQ(app.traces.pads.size(), 2u);
  EXPECT_EQ(app.traces.pads[0].pin, "TP1.7");
  EXPECT_EQ(app.traces.pads[1].pin, "TP1.8");
  EXPECT_EQ(app.tracing.pinText, "TP1.9");
  // The field took the keys: "T" did not end tracing, nor "F" turn the face.
  EXPECT_TRUE(app.tracing.on);
}

TEST_F(TraceToolsTest, SelectMoveNameAndDelete) {
  Key('T');
  driver.Click(110, 300);
  driver.Click(210, 300);
  Key(27);
  driver.Click(ColumnCentreX(kViaColumn), kToolsY);
  driver.Click(212, 302);  // snaps onto the track's end
  ASSERT_EQ(app.traces.vias.size(), 1u);
  EXPECT_EQ(app.traces.vias[0].at, (TTracePoint{200, 120}));

  driver.Click(ColumnCentreX(kSelectColumn), kToolsY);
  driver.Drag(210, 300, 250, 340, 10);
  ASSERT_EQ(app.tracing.selected, (TItemRef{TItemRef::TKind::Via, 0}));
  EXPECT_EQ(app.traces.vias[0].at, (TTracePoint{240, 160}));
  EXPECT_EQ(app.traces.tracks[0].points.back(), (TTracePoint{240, 160}));  // its joint went along

  driver.Click(180, 320);  // the track's middle
  ASSERT_EQ(app.tracing.selected, (TItemRef{TItemRef::TKind::Track, 0}));
  TypeInto(kNetColumn, "GND");
  driver.Click(ColumnCentreX(kNameColumn), kToolsY);
  EXPECT_EQ(app.traces.tracks[0].netName, "GND");
  driver.Frame(900, 150, false);
  EXPECT_EQ(CurrentNets().nets[CurrentNets().trackNet[0]].name, "GND");

  Key(127);
  EXPECT_TRUE(app.traces.tracks.empty());
  EXPECT_EQ(app.traces.vias.size(), 1u);
}

}  // namespace
