// The application on real OpenGL, driven frame by frame with scripted input and a
// scripted file dialog: what the user sees and what the grabs and the blend hold.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_state.h"
#include "gui/gui.h"
#include "support/app_driver.h"
#include "support/gl_window.h"
#include "support/test_pictures.h"

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0x000000;

// Four flat quadrants, so interiors stay exact through resampling and filtering:
// red top-left, green top-right, blue bottom-left, black bottom-right.
uint32_t Quadrants(int x, int y) {
  if (y < 30) return x < 40 ? kRed : kGreen;
  return x < 40 ? kBlue : kBlack;
}

uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFF; }

class AppOnGlTest : public GlWindowTest {
 protected:
  void SetUp() override {
    GlWindowTest::SetUp();
    driver = std::make_unique<TAppDriver>(nullptr);
    folder = MakeTempFolder();
    quadrants = folder + "/quadrants.bmp";
    WriteTestBmp(quadrants, 80, 60, Quadrants);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  void Load(const std::string& path) {
    testing::internal::CaptureStdout();
    driver->LoadIntoCurrentSlot(path);
    testing::internal::GetCapturedStdout();
  }
  std::string Solid(const std::string& name, uint32_t rgb) {
    const std::string path = folder + "/" + name + ".bmp";
    WriteTestBmp(path, 16, 16, [rgb](int, int) { return rgb; });
    return path;
  }
  // Colours at the four quadrant centres of slot s's grab: TL, TR, BL, BR of the canvas.
  std::array<uint32_t, 4> GrabQuadrants(int s) const {
    const TPixmap& grab = *app.canvasGrabs[s];
    return {Rgb(grab.ReadPixel(251, 144)), Rgb(grab.ReadPixel(753, 144)), Rgb(grab.ReadPixel(251, 433)),
            Rgb(grab.ReadPixel(753, 433))};
  }

  std::unique_ptr<TAppDriver> driver;
  std::string folder;
  std::string quadrants;
};

TEST_F(AppOnGlTest, LoadShowsTheToastAndGrabsThePictureAsDrawn) {
  Load(quadrants);
  auto screen = GrabWindow();
  EXPECT_EQ(Rgb(screen->ReadPixel(5, 750)), 0x50A0DCu);  // the toast bar (80, 160, 220)
  ASSERT_NE(app.canvasGrabs[0], nullptr);
  // Full brightness, black kept black, and no corner handle in the grab.
  EXPECT_EQ(GrabQuadrants(0), (std::array<uint32_t, 4>{kRed, kGreen, kBlue, kBlack}));
  EXPECT_EQ(Rgb(app.canvasGrabs[0]->ReadPixel(260, 70)), kRed);
  EXPECT_EQ(Alpha(app.canvasGrabs[0]->ReadPixel(900, 500)), 255);
  // On screen the handle is drawn over the picture.
  EXPECT_NE(Rgb(screen->ReadPixel(270, 250)), kRed);
}

TEST_F(AppOnGlTest, FlipsAndTurnsPlaceThePictureAsTheTableSays) {
  Load(quadrants);
  // Where the picture's own top-left (red) and bottom-right (black) quadrants land.
  struct Case {
    int rotation, flipX, flipY;
    std::array<uint32_t, 4> expected;  // canvas TL, TR, BL, BR
  };
  const Case cases[] = {
      {0, 0, 0, {kRed, kGreen, kBlue, kBlack}}, {0, 1, 0, {kGreen, kRed, kBlack, kBlue}},
      {0, 0, 1, {kBlue, kBlack, kRed, kGreen}}, {0, 1, 1, {kBlack, kBlue, kGreen, kRed}},
      {1, 0, 0, {kBlue, kRed, kBlack, kGreen}}, {1, 1, 0, {kBlack, kGreen, kBlue, kRed}},
      {1, 0, 1, {kRed, kBlue, kGreen, kBlack}}, {1, 1, 1, {kGreen, kBlack, kRed, kBlue}},
  };
  for (const Case& c : cases) {
    app.rotationIndex[0] = c.rotation;
    app.flipX[0] = c.flipX;
    app.flipY[0] = c.flipY;
    driver->Frame(900, 700, true);
    driver->Frame(900, 700, false);  // a release grabs
    EXPECT_EQ(GrabQuadrants(0), c.expected) << c.rotation << c.flipX << c.flipY;
  }
}

TEST_F(AppOnGlTest, TickingFlipXGrabsTheMirroredPictureInTheSameFrame) {
  Load(quadrants);
  driver->Click(8 + 12, 136 + 12);  // the "Flip X" box
  EXPECT_EQ(app.flipX[0], 1);
  EXPECT_EQ(GrabQuadrants(0)[0], kGreen);
}

TEST_F(AppOnGlTest, NinetyDegreePickShowsInTheGrabFromTheNextRelease) {
  Load(quadrants);
  driver->Click(848, 148);  // open the rotation list
  driver->Click(848, 196);  // "90 deg", the list's second item
  EXPECT_EQ(app.rotationIndex[0], 1);
  EXPECT_EQ(GrabQuadrants(0)[0], kRed);  // grabbed before the pick took effect
  driver->Click(900, 700);
  EXPECT_EQ(GrabQuadrants(0)[0], kBlue);
}

TEST_F(AppOnGlTest, BlendMixesTheRectifiedPicturesWithThePanel) {
  const uint32_t a = 0xC83C14, b = 0x1464B4;  // (200, 60, 20) and (20, 100, 180)
  Load(Solid("a", a));
  driver->SelectTab(1);
  Load(Solid("b", b));
  testing::internal::CaptureStdout();
  driver->SelectTab(2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "makeblend\n");
  struct Case {
    float amount;
    int r, g, b;
  };
  // At 0.5: 0.5 A + 0.25 B + 0.25 C, C being the panel's (31, 31, 31).
  const Case cases[] = {{0.0f, 200, 60, 20},
                        {1.0f, 20, 100, 180},
                        {0.5f, 100 + 5 + 8, 30 + 25 + 8, 10 + 45 + 8}};
  for (const Case& c : cases) {
    app.blendAmount = c.amount;
    driver->Frame(900, 120, false);
    const uint32_t pixel = GrabWindow()->ReadPixel(500, 450);
    EXPECT_NEAR(Red(pixel), c.r, 2) << c.amount;
    EXPECT_NEAR(Green(pixel), c.g, 2) << c.amount;
    EXPECT_NEAR(Blue(pixel), c.b, 2) << c.amount;
  }
}

TEST_F(AppOnGlTest, ClickingImageBSelectsItsTabWithTheUnderline) {
  driver->SelectTab(1);
  driver->Frame(900, 700, false);
  auto screen = GrabWindow();
  EXPECT_EQ(Rgb(screen->ReadPixel(400, 30)), 0x37373Du);  // selected face (55, 55, 61)
  EXPECT_EQ(Rgb(screen->ReadPixel(400, 46)), 0x375F7Du);  // underline (55, 95, 125)
  EXPECT_EQ(Rgb(screen->ReadPixel(400, 43)), 0x37373Du);  // the underline is 3 pixels high
  EXPECT_EQ(Rgb(screen->ReadPixel(100, 30)), 0x161616u);  // "Image A" now at rest (22, 22, 22)
  EXPECT_EQ(Rgb(screen->ReadPixel(100, 46)), 0x161616u);
  EXPECT_NE(Rgb(screen->ReadPixel(210, 76)), 0u);         // "Load Image B" caption area drawn
}

}  // namespace

// A picture twice the canvas's resolution with a one-pixel white column just right of
// its vertical seam: the canvas averages the column away, the loupe shows it whole.
class LoupeOnGlTest : public AppOnGlTest {
 protected:
  static constexpr int kWhiteColumn = 1010;
  static uint32_t FineQuadrants(int x, int y) {
    if (x == kWhiteColumn && y < 578) return 0xFFFFFF;
    if (y < 578) return x < 1004 ? kRed : kGreen;
    return x < 1004 ? kBlue : kBlack;
  }
  // Window position of loupe pixel (i, j) for a loupe in the canvas's top-left corner.
  static std::pair<int, int> LoupePixel(int i, int j) { return {18 + i, 188 + j}; }
};

TEST_F(LoupeOnGlTest, ShowsTheFullResolutionPictureAroundTheHandleAsFlipped) {
  const std::string fine = folder + "/fine.bmp";
  WriteTestBmp(fine, 2008, 1156, FineQuadrants);
  Load(fine);
  struct Case {
    int flipX;
    uint32_t topLeft, topRight, bottomLeft, bottomRight;
    int whiteColumn;  // loupe column showing the white picture column's centre
  };
  // The handle sits on canvas pixel (502, 289), the seams' crossing, which shows picture
  // x 1004.5 unflipped and 1002.5 mirrored (pixel centres); the loupe's middle column 80
  // shows it, at 4 loupe pixels per picture pixel: column 80 + 4 * (1010 - 1004.5) = 102,
  // mirrored 80 - 4 * (1010 - 1002.5) = 50.
  const Case cases[] = {{0, kRed, kGreen, kBlue, kBlack, 102}, {1, kGreen, kRed, kBlack, kBlue, 50}};
  for (const Case& c : cases) {
    app.flipX[0] = c.flipX;
    // A jump far beyond the handle's reach in one frame: the handle still follows.
    driver->Frame(270, 250, false);
    driver->Frame(270, 250, true);
    driver->Frame(512, 469, true);
    auto screen = GrabWindow();
    const std::pair<int, int> probes[] = {{40, 40}, {120, 40}, {40, 120}, {120, 120}};
    const uint32_t expected[] = {c.topLeft, c.topRight, c.bottomLeft, c.bottomRight};
    for (int k = 0; k < 4; ++k) {
      const auto [x, y] = LoupePixel(probes[k].first, probes[k].second);
      EXPECT_EQ(Rgb(screen->ReadPixel(x, y)), expected[k]) << "flip " << c.flipX << " probe " << k;
    }
    const auto [wx, wy] = LoupePixel(c.whiteColumn, 30);
    EXPECT_EQ(Rgb(screen->ReadPixel(wx, wy)), 0xFFFFFFu) << "flip " << c.flipX;
    const auto [cx, cy] = LoupePixel(20, 80);
    EXPECT_EQ(Rgb(screen->ReadPixel(cx, cy)), 0x00FFFFu) << "the crosshair";
    // Back to the default place for the next case.
    driver->Frame(270, 250, true);
    driver->Frame(270, 250, false);
    driver->Frame(900, 170, false);
  }
}

TEST_F(LoupeOnGlTest, TheGrabOfTheReleaseFrameHasNoLoupeInIt) {
  Load(quadrants);
  driver->Drag(270, 250, 512, 469, 40);  // released on the handle: the loupe stays up
  auto screen = GrabWindow();
  const auto [fx, fy] = LoupePixel(-1, 60);  // the loupe's white frame
  EXPECT_EQ(Rgb(screen->ReadPixel(fx, fy)), 0xFFFFFFu);
  EXPECT_EQ(Rgb(app.canvasGrabs[0]->ReadPixel(fx - kCanvasX, fy - kCanvasY)), kRed);
  const auto [cx, cy] = LoupePixel(80, 150);  // the crosshair
  EXPECT_EQ(Rgb(screen->ReadPixel(cx, cy)), 0x00FFFFu);
  EXPECT_EQ(Rgb(app.canvasGrabs[0]->ReadPixel(cx - kCanvasX, cy - kCanvasY)), kRed);
}
