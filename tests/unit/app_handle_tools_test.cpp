// Placing handles precisely: the arrow-key nudge, when the loupe shows and where.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "app/app_state.h"
#include "app/blend_view/blend.h"
#include "app/images/corners.h"
#include "app/images/handle_loupe.h"
#include "gui/gui.h"
#include "platform/input.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/test_pictures.h"

namespace {

// Checks fine placement of handles through whole frames: key presses are queued, the next frame
// applies them, and the tests then read app.corners or look for the loupe among the recorded
// drawing calls. A click, a drag or a number key chooses the handle that later arrow presses move.
// The loupe shown after a key press runs on the driver's clock, so tests advance clockMs to make
// it go. One test follows nudged corners into the blend view, and the last checks the loupe's
// placement alone.
class HandleToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder();
    picture = folder + "/ramps.bmp";
    // The ramps reach 63 * 4 = 252 and 47 * 5 = 235, so each fits its byte and no two pixels are
    // alike.
    WriteTestBmp(picture, 64, 48, [](int x, int y) { return static_cast<uint32_t>((x * 4) << 8 | y * 5); });
    Load();
  }
  // Fills whichever slot is current, so a test can select another tab and call it again. Standard
  // output is captured only to keep the loading messages out of the test's log.
  void Load() {
    testing::internal::CaptureStdout();
    driver.LoadIntoCurrentSlot(picture);
    testing::internal::GetCapturedStdout();
    driver.clockMs += 5000;  // past the "Loaded" toast
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // The loupe's picture drawn in the last frame, or nullptr.
  const TDrawCall* LoupeDrawn() const {
    // The loupe is recognised by its width alone. The pointer returned leads into recorder.calls,
    // so use it before running another frame.
    for (const TDrawCall& call : recorder.calls) {
      if (call.op == TDrawOp::Image && call.image && call.image->width == kLoupeSize) return &call;
    }
    return nullptr;
  }

  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
  std::string folder;
  std::string picture;
};

TEST_F(HandleToolsTest, ArrowsNudgeTheLastHandleByWholeAndQuarterPixels) {
  driver.Frame(900, 170, false);
  FeedKeyPress(kKeyRight);
  driver.Frame(900, 170, false);
  EXPECT_EQ(app.corners[0][4], 724.0f) << "no handle used yet: nothing moves";

  driver.Click(724, 568);  // handle 2
  struct Step {
    int key, modifiers;
    bool autoRepeat;
    float x, y;
  };
  // Each step starts where the previous one ended. A plain arrow moves 1 pixel, Shift makes it
  // 0.25, auto-repeat counts like a first press, and Ctrl with an arrow moves nothing. Quarters
  // are exact in a float, so the values can be compared for equality.
  const Step steps[] = {
      {kKeyRight, 0, false, 725.0f, 568.0f},          {kKeyRight, 0, true, 726.0f, 568.0f},
      {kKeyDown, kModShift, false, 726.0f, 568.25f},   {kKeyDown, kModShift, true, 726.0f, 568.5f},
      {kKeyLeft, kModShift, false, 725.75f, 568.5f},   {kKeyUp, 0, false, 725.75f, 567.5f},
      {kKeyUp, kModCtrl, false, 725.75f, 567.5f},
  };
  for (const Step& step : steps) {
    FeedKeyPress(step.key, step.modifiers, step.autoRepeat);
    driver.Frame(900, 170, false);
    EXPECT_EQ(app.corners[0][4], step.x) << step.key << " " << step.modifiers;
    EXPECT_EQ(app.corners[0][5], step.y) << step.key << " " << step.modifiers;
  }
  EXPECT_EQ(app.corners[0][0], 270.0f);
  EXPECT_EQ(app.corners[1][4], 724.0f) << "the other slot keeps its handles";

  // The arrows belong to the path field while it has the focus.
  driver.Click(500, 104);
  // Without the focus the next arrow would be a real nudge, and the check below would fail for
  // another reason.
  ASSERT_FALSE(gui.activeInputId.empty());
  FeedKeyPress(kKeyRight);
  driver.Frame(500, 104, false);
  EXPECT_EQ(app.corners[0][4], 725.75f);
}

// A click puts a handle on the pointer's whole pixel; its number chooses it as it is, so
// quarter-pixel nudges survive going from one handle to another and back.
TEST_F(HandleToolsTest, NumberKeysChooseAHandleWithoutMovingItAndShowItsLoupe) {
  driver.Frame(600, 400, false);
  std::array<float, 8> expected = app.corners[0];
  // The second round returns to handles that already sit on quarter pixels, where choosing one by
  // number must not round it.
  for (int round = 0; round < 2; ++round) {
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      // Letting the old loupe expire first proves that the one seen below comes from the number
      // key. The pointer at (600, 400) is near no handle.
      driver.clockMs += kNudgeLoupeMs;  // the previous handle's loupe has gone
      driver.Frame(600, 400, false);
      ASSERT_EQ(LoupeDrawn(), nullptr);
      FeedKeyPress('0' + k);
      driver.Frame(600, 400, false);
      EXPECT_EQ(app.corners[0], expected);
      EXPECT_EQ(app.selectedCorner[0], k);
      EXPECT_NE(LoupeDrawn(), nullptr);
      EXPECT_EQ(app.loupe.corner, k);
      // Both presses are queued before a single frame, which has to apply the two of them.
      FeedKeyPress(kKeyRight, kModShift);
      FeedKeyPress(kKeyUp, kModShift);
      driver.Frame(600, 400, false);
      expected[2 * k] += 0.25f;
      expected[2 * k + 1] -= 0.25f;
      EXPECT_EQ(app.corners[0], expected);
    }
  }
  // Two rounds of a quarter pixel each: 270 + 2 * 0.25.
  EXPECT_EQ(app.corners[0][0], 270.5f);

  // Digits typed into the path field choose nothing.
  driver.Click(500, 104);
  ASSERT_FALSE(gui.activeInputId.empty());
  FeedKeyPress('1');
  driver.Frame(500, 104, false);
  // Handle 3 was the last one chosen in the loop; a digit that got through would have made it 1.
  EXPECT_EQ(app.selectedCorner[0], 3);
}

TEST_F(HandleToolsTest, NudgedCornersAreTheOnesTheNextVisitRectifiesWith) {
  driver.Click(270, 250);
  // One press and two repeats, all taken in by the next frame: 270 - 3 * 0.25 = 269.25.
  for (int i = 0; i < 3; ++i) FeedKeyPress(kKeyLeft, kModShift, i > 0);
  driver.Frame(900, 170, false);
  driver.SelectTab(1);
  Load();
  ASSERT_EQ(app.corners[0][0], 269.25f);

  testing::internal::CaptureStdout();
  driver.SelectTab(kBlendTab);
  testing::internal::GetCapturedStdout();
  ASSERT_NE(app.warpedPixmaps[0], nullptr);
  // The copy gives Rectify a target of the same size and format as the application's own result.
  TPixmap expected = *app.warpedPixmaps[0];
  // Only the first x differs from the default corners, so a view rectified with a rounded or stale
  // corner would not match byte for byte.
  Rectify(*app.canvasGrabs[0], {269.25f, 250, 724, 250, 724, 568, 270, 568}, expected, TRectifyKernel::Plain);
  EXPECT_EQ(app.warpedPixmaps[0]->pixels, expected.pixels);
}

TEST_F(HandleToolsTest, LoupeShowsWhileDraggedRestedOnOrJustNudged) {
  driver.Frame(600, 400, false);
  EXPECT_EQ(LoupeDrawn(), nullptr);
  driver.Frame(272, 252, false);  // resting on handle 0
  EXPECT_NE(LoupeDrawn(), nullptr);
  driver.Frame(272, 252, true);
  driver.Frame(400, 300, true);  // dragged, far beyond its reach in one frame
  EXPECT_NE(LoupeDrawn(), nullptr);
  // The release leaves handle 0 at (400, 300), the pointer's own position, although it was grabbed
  // 2 pixels off its centre. The nudge below therefore ends at 301.
  driver.Frame(400, 300, false);
  driver.Frame(600, 400, false);
  EXPECT_EQ(LoupeDrawn(), nullptr);
  driver.Frame(600, 400, true);  // held away from every handle
  EXPECT_EQ(LoupeDrawn(), nullptr);
  driver.Frame(600, 400, false);

  // With the pointer far from every handle, only the nudge can bring the loupe up.
  FeedKeyPress(kKeyDown);
  driver.Frame(600, 400, false);
  EXPECT_NE(LoupeDrawn(), nullptr);
  EXPECT_EQ(app.corners[0][1], 301.0f);
  driver.clockMs += kNudgeLoupeMs;
  driver.Frame(600, 400, false);
  EXPECT_EQ(LoupeDrawn(), nullptr);
}

TEST_F(HandleToolsTest, LoupeIsRenderedAgainOnlyWhenTheHandleOrTheSlotChanges) {
  driver.Frame(272, 252, false);
  ASSERT_NE(LoupeDrawn(), nullptr);
  const uint64_t version = app.loupe.image->version;
  // The pointer moves but stays on handle 0 with the button up, so the handle keeps its place and
  // the rendered image is reused.
  driver.Frame(271, 251, false);
  EXPECT_EQ(app.loupe.image->version, version);
  app.flipX[0] = 1;
  driver.Frame(271, 251, false);
  EXPECT_NE(app.loupe.image->version, version);
}

TEST(LoupePlacementTest, TakesTheCanvasCornerAwayFromTheHandleAndNeverCoversIt) {
  // The left and top edges of a loupe set in the far corner of the 1004 by 578 canvas, one margin
  // in from its sides.
  const int right = kCanvasX + 1004 - kLoupeMargin - kLoupeSize;
  const int bottom = kCanvasY + 578 - kLoupeMargin - kLoupeSize;
  struct Case {
    float x, y;
    int left, top;
  };
  // Each axis is chosen separately: a handle on the left sends the loupe right, and one at the top
  // sends it down. Handle 1 at (724, 250) thus gets the bottom left.
  const Case cases[] = {{270, 250, right, bottom},
                        {724, 250, kCanvasX + kLoupeMargin, bottom},
                        {724, 568, kCanvasX + kLoupeMargin, kCanvasY + kLoupeMargin},
                        {270, 568, right, kCanvasY + kLoupeMargin}};
  for (const Case& c : cases) {
    int left = 0, top = 0;
    LoupePlacement(c.x, c.y, left, top);
    EXPECT_EQ(left, c.left) << c.x << "," << c.y;
    EXPECT_EQ(top, c.top) << c.x << "," << c.y;
  }
  // Anywhere in the window, even beyond the canvas, the handle's disc stays clear.
  for (float y = 0; y < 768; y += 7) {
    for (float x = 0; x < 1024; x += 7) {
      int left = 0, top = 0;
      LoupePlacement(x, y, left, top);
      // Compares the square around the handle's 10-pixel disc with the loupe widened by 2 pixels
      // on every side, which is stricter than testing the round disc itself.
      const bool overlaps = x + 10 > left - 2 && x - 10 < left + kLoupeSize + 2 && y + 10 > top - 2 &&
                            y - 10 < top + kLoupeSize + 2;
      ASSERT_FALSE(overlaps) << x << "," << y;
    }
  }
}

}  // namespace
