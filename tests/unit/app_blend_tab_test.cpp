// The Blend tab: the missing-picture dialog, rectifying once per visit, the six keys,
// the swatches and the mark tools.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "gui/gui.h"
#include "platform/input.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/gui_fixture.h"

namespace {

// Drives the whole application on a recording backend and checks what the Blend tab does to the
// global app and gui state and to the recorded drawing. A test first fills the slots it needs,
// then calls EnterBlend, which switches to tab 2 and keeps what that prints, so that a "makeblend"
// line shows whether rectifying ran. After that it feeds keys or clicks through the driver. A fed
// key takes effect in the next driver frame, so it has to be queued before that frame.
constexpr int kSwatchY = 112;
// Columns start at x 8 and repeat every 63 pixels; 29 is half of a 59 pixel face, rounded down.
// Column 1 gives 8 + 63 + 29 = 100.
int ColumnCentreX(int k) { return 8 + 63 * k + 29; }

class BlendTabTest : public ::testing::Test {
 protected:
  void LoadBothSlots() {
    // Fills both slots. With slot 0 alone loaded, the tab shows the missing-picture dialog
    // instead.
    for (auto& image : app.images) image = LoadImage(TPixmap::Create(1004, 588, TPixelFormat::RGB8), FILTEREDIMAGE);
    for (auto& grab : app.canvasGrabs) grab = TPixmap::Create(1004, 578, TPixelFormat::RGBA8);
  }
  void EnterBlend() {
    // Capturing has to begin before the switch, because rectifying prints during it. Reading the
    // text ends the capture, so a test can enter the tab again.
    testing::internal::CaptureStdout();
    driver.SelectTab(2);
    blendOutput = testing::internal::GetCapturedStdout();
  }

  // Declared ahead of the driver, which is given its address, so it is built first and destroyed
  // last.
  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
  std::string blendOutput;
};

TEST_F(BlendTabTest, MissingPictureDialogSendsTheUserBackToImageA) {
  app.images[0] = LoadImage(TPixmap::Create(4, 4, TPixelFormat::RGB8), FILTEREDIMAGE);
  EnterBlend();
  EXPECT_EQ(app.activeTab, 2);
  EXPECT_NE(FindText(recorder, "Need to load both A and B images first"), nullptr);
  // Nothing is rectified while a picture is missing.
  EXPECT_EQ(blendOutput, "");
  driver.Click(317 + 8 + 187, 355 + 28 + 12);  // "Ok": below the label and the spacer
  EXPECT_EQ(app.activeTab, 0);
}

TEST_F(BlendTabTest, RectifiesOnlyOnTheFirstFrameOfEachVisit) {
  LoadBothSlots();
  EnterBlend();
  EXPECT_EQ(blendOutput, "makeblend\n");
  testing::internal::CaptureStdout();
  for (int i = 0; i < 5; ++i) driver.Frame(500, 400, false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Leaving the tab is what allows the next visit to rectify again.
  driver.SelectTab(0);
  EnterBlend();
  EXPECT_EQ(blendOutput, "makeblend\n");
}

TEST_F(BlendTabTest, ShortcutTableOrderDecidesNotPressOrder) {
  LoadBothSlots();
  EnterBlend();
  struct Case {
    std::vector<int> keys;
    float expected;
  };
  // With two keys in one frame, C beats A and Z beats D whichever was pressed first.
  const Case cases[] = {{{'A'}, 0.25f}, {{'S'}, 0.5f},       {{'D'}, 0.75f},      {{'Z'}, 0.0f},
                        {{'X'}, 0.5f},  {{'C'}, 1.0f},       {{'A', 'C'}, 1.0f},  {{'C', 'A'}, 1.0f},
                        {{'D', 'Z'}, 0.0f}, {{'Z', 'D'}, 0.0f}};
  for (const Case& c : cases) {
    // 0.6 is none of the expected results, so a key that did nothing cannot pass.
    app.blendAmount = 0.6f;
    for (int key : c.keys) FeedKeyPress(key);
    driver.Frame(500, 600, false);
    EXPECT_EQ(app.blendAmount, c.expected) << c.keys.size() << " keys, first " << char(c.keys[0]);
  }
}

TEST_F(BlendTabTest, LettersWithCtrlOrAltHeldLeaveTheMixAlone) {
  LoadBothSlots();
  EnterBlend();
  for (int modifiers : {kModCtrl, kModAlt, kModCtrl | kModShift}) {
    app.blendAmount = 0.6f;
    FeedKeyPress('S', modifiers);
    driver.Frame(500, 600, false);
    EXPECT_EQ(app.blendAmount, 0.6f) << modifiers;
  }
  // Shift alone does not block a letter, though Ctrl with Shift does.
  FeedKeyPress('S', kModShift);
  driver.Frame(500, 600, false);
  EXPECT_EQ(app.blendAmount, 0.5f);
}

TEST_F(BlendTabTest, KeysPressedOnAnImageTabDoNotChangeTheMixLater) {
  LoadBothSlots();
  FeedKeyPress('C');  // typed into the path field, say
  // This frame uses up the key while an image tab is showing. Had it lingered, the mix would end
  // at 1.0.
  driver.Frame(500, 600, false);
  EnterBlend();
  driver.Frame(500, 600, false);
  EXPECT_EQ(app.blendAmount, 0.0f);
}

TEST_F(BlendTabTest, SliderDraggedInTheSameFrameAsAKeyWins) {
  LoadBothSlots();
  EnterBlend();
  FeedKeyPress('C');
  driver.Frame(514, 64, true);  // left edge of the slider
  // The key alone would give 1.0.
  EXPECT_EQ(app.blendAmount, 0.0f);
}

TEST_F(BlendTabTest, SwatchesAreButtonsInTheirMarkColours) {
  LoadBothSlots();
  EnterBlend();
  driver.Frame(500, 600, false);
  for (int k = 1; k <= 7; ++k) {
    const TDrawCall* face = FindRect(recorder, 8 + 63 * k, 100, 59, 24);
    ASSERT_NE(face, nullptr) << k;
    const TGuiColor& colour = *app.markColors[k - 1];
    EXPECT_EQ(face->state.r, colour.r);
    EXPECT_EQ(face->state.g, colour.g);
    EXPECT_EQ(face->state.b, colour.b);
  }
  EXPECT_EQ(gui.primaryColor->r, 55);  // the theme's own colour is back
}

TEST_F(BlendTabTest, PickDropUndoAndClear) {
  LoadBothSlots();
  EnterBlend();
  driver.Click(ColumnCentreX(1), kSwatchY);  // red
  ASSERT_NE(app.pendingMark, nullptr);
  // Compares which colour object the mark holds, not its red, green and blue values.
  EXPECT_EQ(app.pendingMark->col, app.markColors[0]);
  driver.Click(ColumnCentreX(2), kSwatchY);  // green replaces it
  EXPECT_EQ(app.pendingMark->col, app.markColors[1]);
  driver.Click(400, 400);
  ASSERT_EQ(app.marks.size(), 1u);
  EXPECT_EQ(app.marks.back()->x, 400);
  EXPECT_EQ(app.pendingMark, nullptr);

  driver.Click(ColumnCentreX(3), kSwatchY);
  // Clear drops only the pending mark: the placed one stays, and the next click on the canvas
  // places nothing.
  driver.Click(ColumnCentreX(12), kSwatchY);  // "clear"
  EXPECT_EQ(app.pendingMark, nullptr);
  EXPECT_EQ(app.marks.size(), 1u);
  driver.Click(450, 450);
  EXPECT_EQ(app.marks.size(), 1u);

  driver.Click(ColumnCentreX(14), kSwatchY);  // "Undo"
  EXPECT_TRUE(app.marks.empty());
  // Undo with no marks left has to leave the list empty.
  driver.Click(ColumnCentreX(14), kSwatchY);
  EXPECT_TRUE(app.marks.empty());
}

TEST_F(BlendTabTest, FailedLoadThenBlendShowsOnlyTheLoadErrorDialog) {
  // No slot is loaded here either, so both dialogs have a cause and the load error must win.
  app.loadFailed = 1;
  EnterBlend();
  EXPECT_EQ(gui.modalTitle, "Error");
  EXPECT_NE(FindText(recorder, "Could not load that image"), nullptr);
  EXPECT_EQ(FindText(recorder, "Need to load both A and B images first"), nullptr);
}

}  // namespace
