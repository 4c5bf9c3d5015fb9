// Marks: the palette, the drop area's edges, one drop per pick, and the opacity.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/blend_view/marks.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"

namespace {

// Each test picks a palette entry with StartMark, runs DrawMarks through MarksFrame with a chosen
// mouse state, then reads app.marks and the recorded draw calls. The marks and a pending pick live
// in the global app state, so they carry over from one MarksFrame to the next. A pick has to come
// before the frame that is to drop it, and one pick gives one drop.
class MarksTest : public ::testing::Test {
 protected:
  // Draws the marks for one frame with the mouse at (x, y).
  void MarksFrame(int x, int y, int down) {
    recorder.calls.clear();
    app.mouseX = x;
    app.mouseY = y;
    app.mouseDown = down;
    DrawMarks();
  }

  // Declared before the driver, which takes its address: members are destroyed in reverse order,
  // so the recorder outlives the driver.
  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
};

TEST_F(MarksTest, PaletteHoldsSevenColoursAndLeavesTheEighthEmpty) {
  const int expected[7][3] = {{255, 0, 0}, {0, 255, 0},     {0, 0, 255},  {255, 0, 255},
                              {255, 255, 255}, {0, 255, 255}, {255, 255, 0}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(app.markColors[i]->r, expected[i][0]);
    EXPECT_EQ(app.markColors[i]->g, expected[i][1]);
    EXPECT_EQ(app.markColors[i]->b, expected[i][2]);
  }
  EXPECT_EQ(app.markColors[7], nullptr);
}

TEST_F(MarksTest, DropAreaEdges) {
  struct Case {
    int x, y;
    bool inside;
  };
  // The area is inclusive, x 10 to 1004 and y 175 to 748; each false case lies one pixel past a
  // single edge.
  const Case cases[] = {{10, 175, true},   {1004, 748, true},  {9, 175, false},
                        {1005, 748, false}, {10, 174, false}, {10, 749, false}};
  for (const Case& c : cases) {
    // An inside case leaves its mark behind, which would add to the next case's counts.
    app.marks.clear();
    StartMark(0);
    MarksFrame(c.x, c.y, 0);
    EXPECT_EQ(recorder.Of(TDrawOp::Image).size(), c.inside ? 1u : 0u) << c.x << "," << c.y;
    MarksFrame(c.x, c.y, 1);
    EXPECT_EQ(app.marks.size(), c.inside ? 1u : 0u) << c.x << "," << c.y;
  }
}

TEST_F(MarksTest, PressOutsideThenMovingInDropsAtTheFirstFrameInside) {
  StartMark(2);
  MarksFrame(500, 100, 1);
  EXPECT_TRUE(app.marks.empty());
  // The button is still held from outside, so no new press is needed.
  MarksFrame(500, 176, 1);
  ASSERT_EQ(app.marks.size(), 1u);
  EXPECT_EQ(app.marks.front()->y, 176);
  MarksFrame(500, 300, 1);  // the pick is used up
  EXPECT_EQ(app.marks.size(), 1u);
}

TEST_F(MarksTest, MarksShareThePaletteColourAndFadeTogether) {
  StartMark(4);
  MarksFrame(300, 300, 1);
  StartMark(0);
  app.markAlphaIndex = 2;
  // With the button up the second pick stays pending, so this frame draws two images: the dropped
  // mark, then the pick.
  MarksFrame(320, 320, 0);
  const auto drawn = recorder.Of(TDrawOp::Image);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(app.marks.front()->col, app.markColors[4]);
  for (const TDrawCall& call : drawn) EXPECT_FLOAT_EQ(call.state.alpha, 0.5f);
  EXPECT_EQ(drawn[1].state.g, 0);  // the pending red mark
  EXPECT_EQ(drawn[0].x, 300.0f);
  EXPECT_EQ(drawn[0].hx, 10.0f);  // the brush is centred on the mark
  EXPECT_FLOAT_EQ(GetAlpha(), 1.0f);
}

TEST_F(MarksTest, UndoRemovesNewestFirstAndStopsAtEmpty) {
  for (int x : {300, 310, 320}) {
    StartMark(0);
    MarksFrame(x, 300, 1);
  }
  UndoMark();
  EXPECT_EQ(app.marks.back()->x, 310);
  UndoMark();
  UndoMark();
  EXPECT_TRUE(app.marks.empty());
  UndoMark();
  EXPECT_TRUE(app.marks.empty());
}

TEST(DrawMarkTest, Constructors) {
  const tDrawMark none;
  EXPECT_EQ(none.col, nullptr);
  const tDrawMark own(3, 4, 1, 2, 3);
  EXPECT_EQ(own.col->b, 3);
  auto shared = std::make_shared<TGuiColor>(9, 9, 9);
  const tDrawMark byReference(1, 2, shared);
  // Changed through the caller's pointer, to show that the mark shares the colour object.
  shared->r = 0;
  EXPECT_EQ(byReference.col->r, 0);
}

TEST(PointInRectTest, InclusiveEdges) {
  EXPECT_EQ(PointInRect(10, 175, 10, 175, 1004, 748), 1);
  EXPECT_EQ(PointInRect(1004, 748, 10, 175, 1004, 748), 1);
  EXPECT_EQ(PointInRect(1005, 748, 10, 175, 1004, 748), 0);
}

}  // namespace
