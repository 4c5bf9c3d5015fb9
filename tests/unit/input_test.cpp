#include "platform/input.h"

#include <gtest/gtest.h>

namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInput(); }
  void TearDown() override { ResetInput(); }
};

// A letter's press counts for the plain key query with or without Shift, and for a chord
// query only with exactly the chord's modifiers; each query takes what it counts.
TEST_F(InputTest, PressesAreCountedPerModifierChord) {
  struct Case {
    int modifiers;
    int plainHits;
    int ctrlHits;
    int ctrlShiftHits;
  };
  const Case cases[] = {
      {0, 1, 0, 0},
      {kModShift, 1, 0, 0},
      {kModCtrl, 0, 1, 0},
      {kModCtrl | kModShift, 0, 0, 1},
      {kModAlt, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modifiers);
    FeedKeyPress('S', c.modifiers);
    EXPECT_EQ(KeyHit('S'), c.plainHits);
    EXPECT_EQ(KeyChordHit('S', kModCtrl), c.ctrlHits);
    EXPECT_EQ(KeyChordHit('S', kModCtrl | kModShift), c.ctrlShiftHits);
    EXPECT_EQ(KeyHit('S') + KeyChordHit('S', kModCtrl) + KeyChordHit('S', kModCtrl | kModShift), 0);
    KeyChordHit('S', kModAlt);
  }
}

TEST_F(InputTest, AutoRepeatStepsButDoesNotPress) {
  FeedKeyPress(kKeyLeft, kModShift);
  FeedKeyPress(kKeyLeft, kModShift, true);
  FeedKeyPress(kKeyLeft, kModShift, true);
  EXPECT_EQ(KeyChordSteps(kKeyLeft, kModShift), 3);
  EXPECT_EQ(KeyChordSteps(kKeyLeft, kModShift), 0);

  FeedKeyPress(kKeyLeft, 0);
  FeedKeyPress(kKeyLeft, 0, true);
  EXPECT_EQ(KeyHit(kKeyLeft), 1);
  EXPECT_EQ(KeyChordSteps(kKeyLeft, 0), 0);
}

TEST_F(InputTest, HeldKeysUntilReleaseOrFocusChange) {
  EXPECT_EQ(KeyDown(' '), 0);
  FeedKeyPress(' ');
  EXPECT_EQ(KeyDown(' '), 1);
  FeedKeyPress(' ', 0, true);
  FeedKeyRelease(' ');
  EXPECT_EQ(KeyDown(' '), 0);

  FeedKeyPress(' ');
  FeedFocusChange();
  EXPECT_EQ(KeyDown(' '), 0);
  EXPECT_EQ(KeyHit(' '), 0);
}

TEST_F(InputTest, PressesUnreadForAWholeFrameAreForgotten) {
  FeedKeyPress('C');
  EndInputFrame();  // the frame it arrived in
  EXPECT_EQ(KeyHit('C'), 1);

  FeedKeyPress('C');
  EndInputFrame();
  EndInputFrame();
  EXPECT_EQ(KeyHit('C'), 0);

  // A later press of the same key gets its own whole frame.
  FeedKeyPress('C');
  EndInputFrame();
  FeedKeyPress('C');
  EndInputFrame();
  EXPECT_EQ(KeyHit('C'), 2);
}

// A click quicker than a frame (press and release both before the frame asks) shows as
// the button held for one whole frame that asks, then released; a release after a frame
// has seen the press takes effect at once.
TEST_F(InputTest, AClickBetweenTwoFramesIsHeldForTheFrameThatSeesIt) {
  FeedMouseButton(1, true);
  FeedMouseButton(1, false);
  EndInputFrame();  // a frame that did not ask keeps it
  EXPECT_EQ(MouseButtonDown(1), 1);
  EXPECT_EQ(MouseButtonDown(1), 1) << "held for the whole frame that saw it";
  EXPECT_EQ(MouseButtonDown(3), 0) << "only the button clicked";
  EndInputFrame();
  EXPECT_EQ(MouseButtonDown(1), 0);

  FeedMouseButton(1, true);
  EXPECT_EQ(MouseButtonDown(1), 1);
  FeedMouseButton(1, false);
  EXPECT_EQ(MouseButtonDown(1), 0) << "a release after the press was seen";

  // Pressed again before the frame asks: held on, not released by the first release.
  FeedMouseButton(3, true);
  FeedMouseButton(3, false);
  FeedMouseButton(3, true);
  EXPECT_EQ(MouseButtonDown(3), 1);
  EndInputFrame();
  EXPECT_EQ(MouseButtonDown(3), 1);
}

// Letters typed while no text field takes them (on the Blend view, say) never reach the
// field later; those taken in time arrive whole and in order.
TEST_F(InputTest, TypedCharactersUnreadForAWholeFrameAreForgotten) {
  FeedTypedChar('a');
  FeedTypedChar('s');
  EndInputFrame();  // the frame they were typed in
  FeedTypedChar('d');
  EXPECT_EQ(NextTypedChar(), 'a');
  EXPECT_EQ(NextTypedChar(), 's');
  EXPECT_EQ(NextTypedChar(), 'd');
  EXPECT_EQ(NextTypedChar(), 0);

  FeedTypedChar('z');
  EndInputFrame();
  FeedTypedChar('x');
  EndInputFrame();
  EXPECT_EQ(NextTypedChar(), 'x');  // 'z' waited two frame ends
  EXPECT_EQ(NextTypedChar(), 0);
}

}  // namespace
