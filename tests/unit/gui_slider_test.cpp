// Sliders follow the held button while the mouse is inside them and capture nothing;
// the progress bar only draws. The first widget sits at (8, 24, 1008, 24): track at
// (8, 32, 1008, 8), knob 12 x 12 at y 30 around its centre.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/gui_fixture.h"

namespace {

// Holds the slider's bound variables as members, so a test can change them between frames and read
// back what one frame wrote. Each frame calls the slider afresh, and whatever must survive from
// frame to frame lives here.
class GuiSliderTest : public GuiFixture {
 protected:
  // Draws one frame with the button down. Successive calls keep it down with no release between
  // them, so they act as one continuous drag.
  void Held(int x, int y) {
    Frame(x, y, 1, [this] { Body(); });
  }
  // The slider writes straight into value, while the callback logs each report in changes. Tests
  // compare the two to tell an update from a repeated notification.
  void Body() { GuiSlider(value, minValue, maxValue, [this](float v) { changes.push_back(v); }, 1); }
  // The knob is the only 12 x 12 rectangle drawn.
  float KnobLeft() const {
    // Expected y is 30 because a 12-pixel knob centred in the 24-pixel row at y 24 starts at 24 +
    // (24 - 12) / 2. The checks are EXPECT, since gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    for (const TDrawCall& call : recorder.Of(TDrawOp::Rect)) {
      if (call.w == 12 && call.h == 12) {
        EXPECT_EQ(call.y, 30);
        EXPECT_EQ(call.state.r, 55);
        EXPECT_EQ(call.state.g, 95);
        return call.x;
      }
    }
    ADD_FAILURE() << "no knob drawn";
    return 0;
  }

  float value = 0.0f;
  float minValue = 0.0f;
  float maxValue = 1.0f;
  std::vector<float> changes;
};

struct HeldCase {
  const char* name;
  float minValue, maxValue;
  int mouseX, mouseY;
  float expected;
};

class GuiSliderHeldTest : public GuiSliderTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(GuiSliderHeldTest, ValueFollowsTheMouse) {
  const HeldCase& c = GetParam();
  minValue = c.minValue;
  maxValue = c.maxValue;
  // A start value outside every range in the table, so an ignored mouse shows up as 123 and cannot
  // be mistaken for a computed result.
  value = 123.0f;
  Held(c.mouseX, c.mouseY);
  EXPECT_EQ(value, c.expected);
}

// The expected value is min + (mouseX - 8) / 1008 * (max - min). For x 260 that is 252 / 1008 =
// 0.25. Edges are inclusive: 1016 and y 48 still count, 1017 and y 49 do not. An empty range adds
// nothing to min, so x 700 gives 2.
INSTANTIATE_TEST_SUITE_P(
    Edges, GuiSliderHeldTest,
    ::testing::Values(HeldCase{"LeftEdgeIsMin", 0, 1, 8, 30, 0.0f},
                      HeldCase{"RightEdgeIsMax", 0, 1, 1016, 30, 1.0f},
                      HeldCase{"Middle", 0, 1, 512, 30, 0.5f},
                      HeldCase{"SymmetricRangeLeft", -5, 5, 8, 30, -5.0f},
                      HeldCase{"SymmetricRangeRight", -5, 5, 1016, 30, 5.0f},
                      HeldCase{"TopEdgeCounts", 0, 1, 260, 24, 0.25f},
                      HeldCase{"BottomEdgeCounts", 0, 1, 260, 48, 0.25f},
                      HeldCase{"BelowIsIgnored", 0, 1, 260, 49, 123.0f},
                      HeldCase{"PastTheRightEndIsIgnored", 0, 1, 1017, 30, 123.0f},
                      HeldCase{"EmptyRangeGivesMin", 2, 2, 700, 30, 2.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiSliderTest, DraggingOutKeepsTheLastValueInside) {
  Held(512, 30);
  Held(1100, 30);
  EXPECT_EQ(value, 0.5f);
  // One entry only: the frame at x 1100 is past the right end, so it neither clamps the value to 1
  // nor runs the callback.
  EXPECT_EQ(changes, std::vector<float>{0.5f});
}

TEST_F(GuiSliderTest, PressOutsideThenMoveInChangesTheValue) {
  Held(100, 200);
  EXPECT_EQ(value, 0.0f);
  Held(260, 30);
  EXPECT_EQ(value, 0.25f);
}

TEST_F(GuiSliderTest, ButtonUpChangesNothing) {
  Frame(512, 30, 0, [this] { Body(); });
  EXPECT_EQ(value, 0.0f);
  EXPECT_TRUE(changes.empty());
}

TEST_F(GuiSliderTest, CallbackRunsEveryHeldFrameEvenWithoutChange) {
  for (int frame = 0; frame < 3; ++frame) Held(512, 30);
  EXPECT_EQ(changes, (std::vector<float>{0.5f, 0.5f, 0.5f}));
}

TEST_F(GuiSliderTest, SliderAfterAModalIsBlockedAndOneInsideIsNot) {
  float inside = 0.0f;
  // The modal is opened and closed before the slider is issued, and that alone blocks the slider
  // although the mouse is right over it.
  Frame(512, 30, 1, [&] {
    GuiModalBegin("M", 390, 130);
    GuiModalEnd();
    Body();
  });
  EXPECT_EQ(value, 0.0f);
  EXPECT_TRUE(changes.empty());
  // The modal's slider: (325, 355, 374, 24).
  Frame(512, 360, 1, [&] {
    GuiModalBegin("M", 390, 130);
    GuiSlider(inside, 0.0f, 1.0f, nullptr, 1);
    GuiModalEnd();
  });
  // The 390 x 130 modal is centred at x (1024 - 390) / 2 = 317, and the 8-pixel margin puts its
  // slider at 325. Mouse x 512 is then 187 pixels into a width of 374. The null callback shows
  // that the value is written without one.
  EXPECT_EQ(inside, 187.0f / 374.0f);
}

TEST_F(GuiSliderTest, KnobShowsTheEntryValueAndTheUpdateNextFrame) {
  value = 0.25f;
  Held(1016, 30);
  EXPECT_EQ(value, 1.0f);
  // The knob is still centred at 8 + 0.25 * 1008 = 260, although value is already 1.
  EXPECT_EQ(KnobLeft(), 260 - 6);
  Frame(2000, 2000, 0, [this] { Body(); });
  // KnobLeft returns the first match, so this relies on the recorder holding only the latest
  // frame's calls.
  EXPECT_EQ(KnobLeft(), 1016 - 6);
  EXPECT_TRUE(IsRect(*FindRect(recorder, 8, 32, 1008, 8), 8, 32, 1008, 8, 55, 55, 61));
}

TEST_F(GuiSliderTest, ValueOutsideTheRangeIsKeptAndDrawnPastTheTrack) {
  value = 2.0f;
  Frame(2000, 2000, 0, [this] { Body(); });
  EXPECT_EQ(value, 2.0f);
  // The centre is 8 + 2 * 1008 = 2024, as drawing does not limit the fraction.
  EXPECT_EQ(KnobLeft(), 2024 - 6);
}

TEST_F(GuiSliderTest, EmptyRangeStillDrawsAKnob) {
  minValue = maxValue = 1.0f;
  for (float v : {0.0f, 1.0f, 5.0f}) {
    value = v;
    Frame(2000, 2000, 0, [this] { Body(); });
    // The result is dropped because no position is promised for a zero-width range; the checks
    // inside KnobLeft still require a knob at the right height and colour.
    KnobLeft();
  }
}

// ---- Progress bar --------------------------------------------------------------------

struct ProgressCase {
  const char* name;
  float value, minValue, maxValue;
  float fillWidth;
};

class GuiProgressBarTest : public GuiFixture, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(GuiProgressBarTest, FillIsTheLimitedFraction) {
  const ProgressCase& c = GetParam();
  Frame(2000, 2000, 0, [&] { GuiProgressBar(c.value, c.minValue, c.maxValue, 1); });
  const std::vector<TDrawCall> rects = recorder.Of(TDrawOp::Rect);
  // The count holds for empty bars too: a fill of width 0 is still issued as a rectangle, so
  // rects[3] exists in every case.
  ASSERT_EQ(rects.size(), 2u + 2u);  // the panel, then track and fill
  EXPECT_TRUE(IsRect(rects[2], 8, 32, 1008, 8, 55, 55, 61));
  EXPECT_TRUE(IsRect(rects[3], 8, 32, c.fillWidth, 8, 55, 95, 125)) << rects[3].w;
}

// With min equal to max there is no fraction to take, so the bar is full from that value upward
// and empty below it.
INSTANTIATE_TEST_SUITE_P(
    Limits, GuiProgressBarTest,
    ::testing::Values(ProgressCase{"BelowMinIsEmpty", -1, 0, 1, 0},
                      ProgressCase{"AboveMaxIsFull", 3, 0, 1, 1008},
                      ProgressCase{"HalfwayIsHalf", 5, 0, 10, 504},
                      ProgressCase{"FractionalWidthIsNotRounded", 0.3f, 0, 1, 0.3f * 1008.0f},
                      ProgressCase{"EmptyRangeAtValueIsFull", 2, 2, 2, 1008},
                      ProgressCase{"EmptyRangeAboveIsFull", 3, 2, 2, 1008},
                      ProgressCase{"EmptyRangeBelowIsEmpty", 1, 2, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Float helpers -------------------------------------------------------------------

struct ClampCase {
  float value, low, high, expected;
};

// The order shows only when the bounds are swapped: 0.5 in [1, 0] is below low and gives 1,
// whereas testing high first would give 0. NaN must come out as the high bound.
TEST(GuiClampTest, LowerBoundIsTestedFirst) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const ClampCase& c : {ClampCase{5, 0, 1, 1}, ClampCase{-1, 0, 1, 0},
                             ClampCase{0.5f, 0, 1, 0.5f}, ClampCase{0.5f, 1, 0, 1},
                             ClampCase{2, 1, 0, 0}, ClampCase{nan, 0, 1, 1}}) {
    EXPECT_EQ(GuiClamp(c.value, c.low, c.high), c.expected)
        << c.value << " in [" << c.low << ", " << c.high << "]";
  }
}

TEST(GuiMapRangeTest, TargetRangeComesFirst) {
  EXPECT_EQ(GuiMapRange(5, 0, 100, 0, 10), 50.0f);
  EXPECT_EQ(GuiMapRange(0, -1, 1, 0, 10), -1.0f);
  // The source minimum is subtracted first: (15 - 10) * 100 / 10 = 50.
  EXPECT_EQ(GuiMapRange(15, 0, 100, 10, 20), 50.0f);
  // Product before quotient, in single precision: 0.7 * 3 / 7 rounds below 0.3 that
  // way, while the quotient first gives 0.3 exactly.
  EXPECT_EQ(GuiMapRange(0.7f, 0, 3, 0, 7), 0.299999982f);
  // Proves that the two orders of evaluation really differ for these numbers; otherwise the check
  // above could not tell them apart.
  EXPECT_NE(0.299999982f, 0.7f * (3.0f / 7.0f));
}

}  // namespace
