// The Blend view's zoom, pan and perspective option driven as a user does: the wheel and
// keys, a right-button drag, the checkbox, marks dropped while zoomed, and the line that
// names a slot whose handles allow no perspective.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/blend_view/detail_view.h"
#include "platform/input.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/gui_fixture.h"

namespace {

// Puts pictures and grabs in both slots, opens the Blend tab and then steers it only through input
// and app fields. Each helper queues its input and runs one frame, after which a test reads
// app.blendView or the recorded draw calls. Which images were drawn at the canvas corner tells the
// two ways of drawing apart: the warped pictures at 100% with no options, or the detail view's own
// images once zoom, perspective or a lens is in play. Screen points lose the canvas origin before
// they are converted to rectangle positions.
constexpr int kPerspectiveX = 20, kPerspectiveY = 152;  // the checkbox in the free band

class BlendZoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int s = 0; s < kSlotCount; ++s) {
      auto picture = TPixmap::Create(400, 300, TPixelFormat::RGB8);
      // Multiplies by 3 for slot A and by 4 for B, wrapping at 256, so the pictures differ: byte
      // 100 is 300 - 256 = 44 in A and 400 - 256 = 144 in B.
      for (size_t i = 0; i < picture->pixels.size(); ++i) picture->pixels[i] = static_cast<uint8_t>(i * (s + 3));
      app.fullPictures[s] = BuildMipPyramid(picture);
      app.images[s] = LoadImage(TPixmap::Create(1004, 588, TPixelFormat::RGB8), FILTEREDIMAGE);
      app.canvasGrabs[s] = TPixmap::Create(1004, 578, TPixelFormat::RGBA8);
    }
    // Keeps what entering the tab prints out of the test log.
    testing::internal::CaptureStdout();
    driver.SelectTab(2);
    testing::internal::GetCapturedStdout();
  }
  void Wheel(int x, int y, int steps) {
    FeedMouseWheel(steps);
    driver.Frame(x, y, false);
  }
  void Key(int code) {
    FeedKeyPress(code);
    driver.Frame(500, 600, false);
  }
  // The images DrawBlend drew this frame, B then A.
  std::vector<const TImage*> FacesDrawn() const {
    std::vector<const TImage*> faces;
    for (const TDrawCall& call : recorder.Of(TDrawOp::Image)) {
      // Only images placed at the canvas corner count, which leaves out mark brushes drawn
      // elsewhere.
      if (call.x == kCanvasX && call.y == kCanvasY) faces.push_back(call.image.get());
    }
    return faces;
  }

  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
};

TEST_F(BlendZoomTest, WheelZoomsAboutThePointUnderTheMouseOnlyOverTheCanvas) {
  // The same screen point is converted before and after the wheel; zooming about the mouse means
  // that it keeps its rectangle position.
  const TVec2 under = app.blendView.ScreenToRectangle({300 - kCanvasX, 400 - kCanvasY});
  Wheel(300, 400, 3);
  EXPECT_EQ(app.blendView.zoomStep, 3);
  const TVec2 after = app.blendView.ScreenToRectangle({300 - kCanvasX, 400 - kCanvasY});
  EXPECT_NEAR(after.x, under.x, 1e-9);
  EXPECT_NEAR(after.y, under.y, 1e-9);
  // Three steps give 2 to the power 3/4, about 1.68, as four steps double the scale.
  EXPECT_EQ(FindText(recorder, "Zoom 168%") != nullptr, true);

  Wheel(300, 150, 2);  // over the controls: nothing
  EXPECT_EQ(app.blendView.zoomStep, 3);
  // Ten steps out from step 3 would pass 100%, so the zoom has to stop there.
  Wheel(300, 400, -10);
  EXPECT_TRUE(app.blendView.IsClassic());
  EXPECT_NE(FindText(recorder, "Zoom 100%"), nullptr);
}

TEST_F(BlendZoomTest, KeysZoomAboutTheCentreAndZeroGoesBackToTheWholeRectangle) {
  Key('+');
  EXPECT_EQ(app.blendView.zoomStep, kZoomStepsPerDoubling);
  // At 2x half of each side is visible. Centred, that starts a quarter of the way in, at 251 and
  // 144.5.
  EXPECT_NEAR(app.blendView.topLeft.x, 1004 / 4.0, 1e-9);
  EXPECT_NEAR(app.blendView.topLeft.y, 578 / 4.0, 1e-9);
  // The equals key zooms in just as plus does, so the minus that follows undoes it.
  Key('=');
  Key('-');
  EXPECT_EQ(app.blendView.zoomStep, kZoomStepsPerDoubling);
  Key('0');
  EXPECT_TRUE(app.blendView.IsClassic());

  // Typed on an image tab (a path with digits, say), they do nothing on the next visit.
  driver.SelectTab(0);
  FeedKeyPress('+');
  // Uses up the key while the image tab is showing, before the switch back.
  driver.Frame(500, 600, false);
  testing::internal::CaptureStdout();
  driver.SelectTab(2);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(app.blendView.IsClassic());
}

TEST_F(BlendZoomTest, RightOrMiddleDragPansWithinTheRectangle) {
  Key('+');
  const TVec2 start = app.blendView.topLeft;
  // Button 3 is the right one and 2 the middle one. Each drag moves the mouse 80 x 40 pixels in
  // two frames.
  for (const int button : {3, 2}) {
    FeedMouseButton(button, true);
    driver.Frame(500, 400, false);
    driver.Frame(460, 380, false);
    driver.Frame(420, 360, false);
    FeedMouseButton(button, false);
    // The mouse moves on after the release. Were the drag still active, this jump would spoil the
    // sums below.
    driver.Frame(300, 300, false);
  }
  // 160 x 80 screen pixels at 2x is 80 x 40 in the rectangle, against the drag.
  EXPECT_NEAR(app.blendView.topLeft.x, start.x + 80, 1e-9);
  EXPECT_NEAR(app.blendView.topLeft.y, start.y + 40, 1e-9);
  EXPECT_TRUE(app.marks.empty());  // the pan buttons drop nothing
}

TEST_F(BlendZoomTest, AMarkDroppedZoomedInStaysUnderTheBoardSpot) {
  Wheel(600, 500, 9);
  driver.Click(8 + 63 + 29, 112);  // red swatch
  driver.Click(640, 410);
  ASSERT_EQ(app.marks.size(), 1u);
  // Marks are stored as rectangle positions plus the canvas origin, which equal window positions
  // only at 100%.
  const TVec2 spot = app.blendView.ScreenToRectangle({640 - kCanvasX, 410 - kCanvasY});
  EXPECT_NEAR(app.marks.back()->x, spot.x + kCanvasX, 1e-3);
  EXPECT_NEAR(app.marks.back()->y, spot.y + kCanvasY, 1e-3);

  // Out to the whole rectangle and back in about the same point restores the same view, so the
  // mark must return to where it was clicked.
  Wheel(600, 500, -9);
  Wheel(600, 500, 9);
  driver.Frame(600, 500, false);
  const auto brushes = recorder.Of(TDrawOp::Image);
  // The brush is recognised by its image, since the faces are image calls too.
  const auto mark = std::find_if(brushes.begin(), brushes.end(),
                                 [](const TDrawCall& call) { return call.image == app.markBrush; });
  ASSERT_NE(mark, brushes.end());
  EXPECT_NEAR(mark->x, 640, 1e-3);
  EXPECT_NEAR(mark->y, 410, 1e-3);
}

TEST_F(BlendZoomTest, ClassicViewDrawsTheWarpedPicturesAndTheDetailViewItsOwn) {
  driver.Frame(500, 600, false);
  EXPECT_EQ(FacesDrawn(), (std::vector<const TImage*>{app.warpedImages[1].get(), app.warpedImages[0].get()}));
  Key('+');
  EXPECT_EQ(FacesDrawn(), (std::vector<const TImage*>{app.detail.images[1].get(), app.detail.images[0].get()}));
  const uint64_t version = app.detail.images[0]->version;
  driver.Frame(500, 600, false);  // nothing changed: nothing rendered again
  EXPECT_EQ(app.detail.images[0]->version, version);
  // Returns to 100% first, so that the checkbox alone accounts for the detail images.
  Key('0');
  driver.Click(kPerspectiveX, kPerspectiveY);
  EXPECT_EQ(app.perspective, 1);
  EXPECT_EQ(FacesDrawn(), (std::vector<const TImage*>{app.detail.images[1].get(), app.detail.images[0].get()}));
}

TEST_F(BlendZoomTest, ALensIsDrawnFromThePicturesAndClearingItOnItsTabBringsBackTheClassicView) {
  // A lens term is enough by itself to leave the warped pictures, even at 100% and without
  // perspective.
  app.lensTerms[0] = {-0.03, 0};
  driver.Frame(500, 600, false);
  EXPECT_EQ(FacesDrawn(), (std::vector<const TImage*>{app.detail.images[1].get(), app.detail.images[0].get()}));
  // Image A shows its lens in the first row's free columns, with the way to clear it.
  driver.SelectTab(0);
  EXPECT_NE(FindText(recorder, "Lens k1 -0.030"), nullptr);
  const TDrawCall* clear = FindText(recorder, "Clear lens");
  ASSERT_NE(clear, nullptr);
  // The click goes 4 pixels inside the label as drawn, so it follows the button if the layout
  // moves.
  driver.Click(static_cast<int>(clear->x) + 4, static_cast<int>(clear->y) + 4);
  EXPECT_TRUE(app.lensTerms[0].IsNone());
  driver.Frame(500, 600, false);
  EXPECT_EQ(FindText(recorder, "Lens k1 -0.030"), nullptr);
  EXPECT_EQ(FindText(recorder, "Clear lens"), nullptr);
  testing::internal::CaptureStdout();
  driver.SelectTab(2);
  testing::internal::GetCapturedStdout();
  driver.Frame(500, 600, false);
  EXPECT_EQ(FacesDrawn(), (std::vector<const TImage*>{app.warpedImages[1].get(), app.warpedImages[0].get()}));
}

TEST_F(BlendZoomTest, SlotsWhoseHandlesAllowNoPerspectiveAreNamed) {
  struct TCase {
    std::array<float, 8> a, b;
    const char* line;
  };
  const std::array<float, 8> good = {270, 250, 724, 250, 724, 568, 270, 568};
  // The last two corners are exchanged, so two sides cross. The next one puts three corners on the
  // line y = 250.
  const std::array<float, 8> crossed = {270, 250, 724, 250, 270, 568, 724, 568};
  const std::array<float, 8> inLine = {270, 250, 500, 250, 724, 250, 270, 568};
  const TCase cases[] = {
      {good, good, nullptr},
      {good, crossed, "No perspective for Image B: its handles form no convex shape"},
      {inLine, good, "No perspective for Image A: its handles form no convex shape"},
      {inLine, crossed, "No perspective for Image A and Image B: their handles form no convex shape"},
  };
  // Ticked once, it stays on for all the cases; only the corners change between frames.
  driver.Click(kPerspectiveX, kPerspectiveY);
  for (const TCase& c : cases) {
    app.corners = {c.a, c.b};
    driver.Frame(500, 600, false);
    if (c.line) {
      EXPECT_NE(FindText(recorder, c.line), nullptr) << c.line;
    } else {
      EXPECT_EQ(FindText(recorder, "No perspective for Image A"), nullptr);
    }
  }
}

}  // namespace
