// The list of nets on the recording backend: shown only while tracing, items joined to
// nothing first and in their colour, nets by name with their pins and vias, a click on a
// line selecting its net and bringing it into view, and the list keeping the view's
// clicks and wheel to itself.
#include <gtest/gtest.h>

#include <array>

#include "app/app_state.h"
#include "app/tracing/trace_tools.h"
#include "platform/input.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/gui_fixture.h"
#include "support/tracing_band.h"
#include "tracing/trace_edits.h"

namespace {

// The list covers the canvas's right 320 pixels; its lines, 18 pixels apart, start
// below the count.
constexpr int kListX = 10 + 1004 - 320;
constexpr int kFirstLineY = 180 + 22;
constexpr int kLineHeight = 18;
int LineY(int line) { return kFirstLineY + line * kLineHeight + kLineHeight / 2; }
// The free part of the canvas, left of the list, in canvas pixels.
constexpr double kFreeCentreX = (1004 - 320) / 2.0, kFreeCentreY = 578 / 2.0;

TTraceTrack Track(TFace face, std::vector<TTracePoint> points) {
  TTraceTrack track;
  track.face = face;
  track.points = std::move(points);
  return track;
}
TTraceVia Via(TTracePoint at) {
  TTraceVia via;
  via.at = at;
  return via;
}

class NetListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShowBlankBlendView(driver);
    Key('T');
    // GND: a track on A from pad U3.7 to a via. Another net of two tracks on B, and a
    // via and a pad joined to nothing.
    EditTraces(EditAdding(app.traces, Track(TFace::A, {{300, 300}, {400, 300}})));
    EditTraces(EditAdding(app.traces, Via({400, 300})));
    TTracePad pad;
    pad.at = {300, 300};
    pad.pin = "U3.7";
    EditTraces(EditAdding(app.traces, pad));
    EditTraces(EditNamingNet(app.traces, CurrentNets().nets[CurrentNets().trackNet[0]], {TItemRef::TKind::Track, 0}, "GND"));
    EditTraces(EditAdding(app.traces, Track(TFace::B, {{100, 500}, {200, 500}})));
    EditTraces(EditAdding(app.traces, Track(TFace::B, {{200, 500}, {200, 550}})));
    EditTraces(EditAdding(app.traces, Via({50, 50})));
    TTracePad lone;
    lone.at = {600, 500};
    lone.pin = "J1.1";
    EditTraces(EditAdding(app.traces, lone));
  }
  void Key(int code) {
    FeedKeyPress(code);
    driver.Frame(300, 150, false);
  }
  void Wheel(int x, int y, int steps) {
    FeedMouseWheel(steps);
    driver.Frame(x, y, false);
  }

  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
};

TEST_F(NetListTest, ShowsTheItemsAloneFirstThenEachNetWithItsPinsAndVias) {
  // While tracing, the band's toggle shows it, in the last column of the view's options.
  EXPECT_EQ(FindText(recorder, "2 nets, 2 alone"), nullptr);
  const TDrawCall* toggle = FindText(recorder, "List");
  ASSERT_NE(toggle, nullptr);
  driver.Click(static_cast<int>(toggle->x) + 4, static_cast<int>(toggle->y) + 4);
  ASSERT_TRUE(app.tracing.netListOn);
  driver.Frame(300, 150, false);

  EXPECT_NE(FindText(recorder, "2 nets, 2 alone"), nullptr);
  const TNetlist& nets = CurrentNets();
  const std::string lines[] = {"alone: via", "alone: pad J1.1", "GND U3.7, 1 via",
                               nets.nets[nets.trackNet[1]].name + ", 2 tracks"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(lines[i]);
    const TDrawCall* text = FindText(recorder, lines[i]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->y, kFirstLineY + i * kLineHeight + 1);
    EXPECT_GE(text->x, kListX);
  }
  // In the colour the view draws it in.
  const TDrawCall* alone = FindText(recorder, lines[0]);
  EXPECT_EQ((std::array{alone->state.r, alone->state.g, alone->state.b}), (std::array{255, 0, 255}));
  // Joining the via to GND takes it off the alone lines.
  EditTraces(EditAdding(app.traces, Track(TFace::B, {{50, 50}, {400, 300}})));
  driver.Frame(300, 150, false);
  EXPECT_NE(FindText(recorder, "2 nets, 1 alone"), nullptr);
  EXPECT_NE(FindText(recorder, "GND U3.7, 2 vias"), nullptr);

  // Leaving tracing hides the list with the rest of the tools; the key brings it back.
  Key('T');
  EXPECT_EQ(FindText(recorder, "2 nets, 1 alone"), nullptr);
  EXPECT_EQ(FindText(recorder, "List"), nullptr);
  Key('T');
  Key('N');
  EXPECT_FALSE(app.tracing.netListOn);
  EXPECT_EQ(FindText(recorder, "2 nets, 1 alone"), nullptr);
}

TEST_F(NetListTest, AClickOnALineSelectsItsNetAndBringsItIntoView) {
  Key('N');
  Key('+');  // 4x, about the centre
  Key('+');
  ASSERT_EQ(app.blendView.zoomStep, 8);
  // Hovering a line lights its net, as hovering the net's copper does.
  driver.Frame(kListX + 100, LineY(2), false);
  const int gnd = CurrentNets().trackNet[0];
  EXPECT_EQ(app.tracing.hoveredNet, gnd);
  driver.Click(kListX + 100, LineY(2));
  ASSERT_TRUE(app.tracing.selected);
  EXPECT_EQ(CurrentNets().NetOf(*app.tracing.selected), gnd);
  // GND spans (300..400, 300): its middle now lies in the middle of the free part, at 4x.
  EXPECT_EQ(app.blendView.zoomStep, 8);
  const TVec2 middle = app.blendView.RectangleToScreen({350, 300});
  EXPECT_NEAR(middle.x, kFreeCentreX, 1);
  EXPECT_NEAR(middle.y, kFreeCentreY, 1);
  // Away from the list, the selected item's net stays lit; "Name" names it.
  driver.Frame(300, 150, false);
  EXPECT_EQ(LitNet(), gnd);

  // A net wider than the free part at 16x is shown at the zoom it fits.
  Key('+');
  Key('+');
  ASSERT_EQ(app.blendView.zoomStep, 16);
  driver.Click(kListX + 100, LineY(3));
  const double zoom = app.blendView.Zoom();
  EXPECT_LE(100 * zoom, 1004 - 320);
  EXPECT_GT(100 * zoom * 1.19, 1004 - 320) << "no further out than it needs";
  const TVec2 other = app.blendView.RectangleToScreen({150, 525});
  EXPECT_NEAR(other.x, kFreeCentreX, 1);
  EXPECT_NEAR(other.y, kFreeCentreY, 1);
}

TEST_F(NetListTest, TheListKeepsTheViewsClicksAndWheelToItself) {
  for (int i = 0; i < 40; ++i) EditTraces(EditAdding(app.traces, Via({20.0 + 10 * i, 20})));
  Key('N');
  // The wheel over the list scrolls it, three lines a step, and leaves the zoom alone.
  Wheel(kListX + 100, 400, -2);
  EXPECT_EQ(app.blendView.zoomStep, 0);
  EXPECT_EQ(app.tracing.netListTop, 6);
  Wheel(kListX + 100, 400, 5);
  EXPECT_EQ(app.tracing.netListTop, 0);
  // Held on the bar at its foot, the list shows its last lines: 42 alone and 2 nets.
  driver.Click(1014 - 4, 180 + 578 - 2);
  EXPECT_EQ(app.tracing.netListTop, 44 - (578 - 22) / kLineHeight);
  EXPECT_EQ(app.blendView.zoomStep, 0);
  // A click on the list lays no track point; beside it, one.
  ASSERT_EQ(app.tracing.tool, TTraceTool::Track);
  driver.Click(kListX + 10, 600);
  EXPECT_TRUE(app.tracing.laying.empty());
  driver.Click(kListX - 10, 600);
  EXPECT_EQ(app.tracing.laying.size(), 1u);
}

TEST_F(NetListTest, WhatTheListCoversComesOutFromUnderItWithoutHidingIt) {
  TTracePad under;
  under.at = {900, 450};
  under.pin = "J2.1";
  EditTraces(EditAdding(app.traces, under));
  Key('N');
  // At 1x the pad J2.1 lies under the list.
  ASSERT_GE(app.blendView.RectangleToScreen({900, 450}).x + kCanvasX, kListX);
  // Dragged left with the right button, the view follows until the rectangle's right edge
  // meets the list's, and no further.
  FeedMouseButton(3, true);
  driver.Frame(600, 400, false);
  driver.Frame(400, 400, false);
  driver.Frame(100, 400, false);
  FeedMouseButton(3, false);
  driver.Frame(100, 400, false);
  EXPECT_EQ(app.blendView.zoomStep, 0);
  EXPECT_NEAR(app.blendView.topLeft.x, 320, 1e-9);
  EXPECT_EQ(app.blendView.topLeft.y, 0);
  EXPECT_NEAR(app.blendView.RectangleToScreen({1003, 0}).x + kCanvasX, kListX - 1, 1e-9);
  EXPECT_LT(app.blendView.RectangleToScreen({900, 450}).x + kCanvasX, kListX);
  // A click there traces where the list lay over the board.
  driver.Click(kListX - 20, 400);
  ASSERT_EQ(app.tracing.laying.size(), 1u);
  EXPECT_GT(app.tracing.laying[0].x, 1004 - 320);
  Key(27);  // Escape: the track ends

  // Its line in the list brings it out from under the list at 1x as well.
  Key('0');
  ASSERT_TRUE(app.blendView.IsClassic());
  const TDrawCall* line = FindText(recorder, "alone: pad J2.1");
  ASSERT_NE(line, nullptr);
  driver.Click(static_cast<int>(line->x) + 4, static_cast<int>(line->y) + 4);
  ASSERT_TRUE(app.tracing.selected);
  EXPECT_EQ(app.tracing.selected->kind, TItemRef::TKind::Pad);
  EXPECT_LT(app.blendView.RectangleToScreen({900, 450}).x + kCanvasX, kListX);
  EXPECT_EQ(app.blendView.zoomStep, 0);

  // With the list hidden, the view fills the canvas again: the classic view.
  Key('N');
  EXPECT_TRUE(app.blendView.IsClassic());
}

}  // namespace
