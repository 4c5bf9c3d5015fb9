// Files on the real window: the exported PNG against the Blend view it shows at 1x, and
// files dropped on the window through SDL's own drop event.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/app_state.h"
#include "app/export/export_job.h"
#include "app/input_focus.h"
#include "app/picture_load.h"
#include "app/sessions/session_actions.h"
#include "gui/gui.h"
#include "imaging/pixmap_loader.h"
#include "imaging/png_encoder.h"
#include "platform/input.h"
#include "support/app_driver.h"
#include "support/gl_window.h"
#include "support/test_pictures.h"

namespace fs = std::filesystem;

namespace {

class FilesOnGlTest : public GlWindowTest {
 protected:
  void SetUp() override {
    GlWindowTest::SetUp();
    driver = std::make_unique<TAppDriver>(nullptr);
    folder = MakeTempFolder();
    // Gentle gradients: resampled and rectified along either path they agree closely.
    pictureA = folder + "/top.bmp";
    pictureB = folder + "/bottom.bmp";
    WriteTestBmp(pictureA, 400, 300, [](int x, int y) { return uint32_t(x * 255 / 400) << 16 | uint32_t(y * 255 / 300) << 8 | 40; });
    WriteTestBmp(pictureB, 300, 400, [](int x, int y) { return uint32_t(200) << 16 | uint32_t(x * 255 / 300) << 8 | (y * 255 / 400); });
  }
  void TearDown() override { fs::remove_all(folder); }

  void Load(int tab, const std::string& path) {
    driver->SelectTab(tab);
    testing::internal::CaptureStdout();
    driver->LoadIntoCurrentSlot(path);
    testing::internal::GetCapturedStdout();
  }
  // A drop as SDL reports it, taken by the next frame.
  void Drop(const std::string& path) {
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(path.c_str());
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  std::unique_ptr<TAppDriver> driver;
  std::string folder, pictureA, pictureB;
};

TEST_F(FilesOnGlTest, TheExportIsTheBlendViewAtFullResolution) {
  Load(0, pictureA);
  Load(1, pictureB);
  app.blendAmount = 0.375f;
  const struct {
    float x, y;
    int colour;
  } marks[] = {{300, 300, 0}, {701, 555, 5}};
  for (const auto& mark : marks) app.marks.push_back(std::make_shared<tDrawMark>(mark.x, mark.y, app.markColors[mark.colour]));
  driver->SelectTab(kBlendTab);
  driver->clockMs += 4000;  // the "Loaded" toasts are over: nothing covers the view
  driver->Frame(1019, 168, false);
  const auto screen = GrabWindow();

  const std::string path = folder + "/board.png";
  StartExport(path, true);
  while (ExportRunning()) driver->Frame(1019, 168, false);
  EXPECT_EQ(gui.toastText, "Exported " + path);
  const auto exported = LoadPixmap(path);
  ASSERT_NE(exported, nullptr);
  // Pictures smaller than the view: the export is the view's own size.
  ASSERT_EQ(exported->width, 1004);
  ASSERT_EQ(exported->height, 578);
  EXPECT_FALSE(exported->HasAlpha());

  // The view comes from the canvas-sized grabs, the export straight from the pictures:
  // they agree to a few levels at worst and to a fraction of one on average.
  int checked = 0;
  double totalDifference = 0;
  for (int y = 0; y < 578; y += 3) {
    for (int x = 0; x < 1004; x += 3) {
      bool nearMark = false;
      for (const auto& mark : marks) nearMark |= std::hypot(x + 10 - mark.x, y + 180 - mark.y) < 7;
      if (nearMark) continue;
      const uint32_t seen = screen->ReadPixel(x + 10, y + 180), written = exported->ReadPixel(x, y);
      ASSERT_NEAR(Red(written), Red(seen), 6) << x << ", " << y;
      ASSERT_NEAR(Green(written), Green(seen), 6) << x << ", " << y;
      ASSERT_NEAR(Blue(written), Blue(seen), 6) << x << ", " << y;
      totalDifference += std::abs(Red(written) - Red(seen)) + std::abs(Green(written) - Green(seen)) +
                         std::abs(Blue(written) - Blue(seen));
      ++checked;
    }
  }
  EXPECT_GT(checked, 60000);
  EXPECT_LT(totalDifference / (3 * checked), 1.0);
  for (const auto& mark : marks) {
    const int x = static_cast<int>(mark.x), y = static_cast<int>(mark.y);
    EXPECT_EQ(exported->ReadPixel(x - 10, y - 180) & 0xFFFFFF, screen->ReadPixel(x, y) & 0xFFFFFF);
  }
  // Each face alone, transparent nowhere inside the default outline.
  for (const char* face : {"/board-A.png", "/board-B.png"}) {
    const auto alone = LoadPixmap(folder + face);
    ASSERT_NE(alone, nullptr) << face;
    EXPECT_TRUE(alone->HasAlpha());
    EXPECT_EQ(Alpha(alone->ReadPixel(502, 289)), 255);
  }
}

TEST_F(FilesOnGlTest, DroppedFilesLoadIntoTheShownSlotOrOpenASession) {
  driver->Frame(1019, 168, false);
  testing::internal::CaptureStdout();
  Drop(pictureA);
  Drop(folder + "/notes.txt");  // not a picture: ignored
  driver->Frame(1019, 168, false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), pictureA + "\n");
  ASSERT_NE(app.images[0], nullptr);
  EXPECT_EQ(gui.toastText, "Loaded " + pictureA);
  // Grabbed in the drop's frame, before anything else was drawn: the picture alone.
  ASSERT_NE(app.canvasGrabs[0], nullptr);
  EXPECT_EQ(Green(app.canvasGrabs[0]->ReadPixel(0, 577)), 254);

  Load(1, pictureB);
  const std::string session = folder + "/board.tessarine";
  ASSERT_TRUE(SaveSessionTo(session));
  RestartApplication();
  driver->SelectTab(kBlendTab);
  Drop(pictureA);  // a picture on the Blend tab: ignored
  Drop(session);
  driver->Frame(1019, 168, false);
  EXPECT_EQ(app.sessionPath, session);
  EXPECT_NE(app.images[1], nullptr);

  const std::string broken = folder + "/broken.png";
  std::ofstream(broken) << "not a picture";
  testing::internal::CaptureStdout();
  Drop(broken);
  driver->Frame(1019, 168, false);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(app.loadFailed, 1);
}

// A picture that arrives without a click is grabbed as the canvas is drawn, like one
// loaded with the button: where it is transparent, the panel shows in the grab.
TEST_F(FilesOnGlTest, ADroppedTransparentPictureIsGrabbedOverThePanelAsOnARelease) {
  const std::string picture = folder + "/half-clear.png";
  auto pixels = TPixmap::Create(40, 30, TPixelFormat::RGBA8);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) pixels->WritePixel(x, y, x < 20 ? 0x00000000u : 0xFFFF0000u);
  }
  std::FILE* stream = std::fopen(picture.c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  {
    TPngEncoder encoder(stream, 40, 30, TPixelFormat::RGBA8);
    ASSERT_TRUE(encoder.WriteRows(*pixels));
    ASSERT_TRUE(encoder.Finish());
  }
  std::fclose(stream);

  driver->Frame(1019, 168, false);
  testing::internal::CaptureStdout();
  Drop(picture);
  driver->Frame(1019, 168, false);
  testing::internal::GetCapturedStdout();
  ASSERT_NE(app.canvasGrabs[0], nullptr);
  const std::shared_ptr<TPixmap> dropped = app.canvasGrabs[0];
  EXPECT_EQ(dropped->ReadPixel(10, 10) & 0xFFFFFF, 0x1F1F1Fu);
  EXPECT_EQ(dropped->ReadPixel(990, 560) & 0xFFFFFF, 0xFF0000u);

  driver->Click(600, 400);  // a release on the tab, away from the handles
  ASSERT_NE(app.canvasGrabs[0], dropped);
  EXPECT_EQ(app.canvasGrabs[0]->pixels, dropped->pixels);
}

// A load that takes long, on the real window: the window goes on drawing the tab and the
// dialog with its progress bar while the picture loads, and Escape stops a load, leaving
// the slot as it was.
TEST_F(FilesOnGlTest, ALongLoadKeepsDrawingAndEscapeStopsIt) {
  app.loadPatienceMs = 0;  // every load counts as long
  Load(0, pictureA);
  ASSERT_TRUE(PictureLoadRunning());
  EXPECT_EQ(FrontDialog(), TFrontDialog::Loading) << "the progress dialog shows";
  driver->FramesWhileLoading();
  ASSERT_FALSE(PictureLoadRunning());
  ASSERT_NE(app.images[0], nullptr);
  ASSERT_NE(app.canvasGrabs[0], nullptr);
  EXPECT_EQ(Green(app.canvasGrabs[0]->ReadPixel(0, 577)), 254);

  const std::shared_ptr<TMipPyramid> kept = app.fullPictures[0];
  const std::shared_ptr<TPixmap> keptGrab = app.canvasGrabs[0];
  Load(0, pictureB);
  ASSERT_TRUE(PictureLoadRunning());
  FeedKeyPress(27);
  driver->Frame(1019, 168, false);
  driver->FramesWhileLoading();
  EXPECT_EQ(app.fullPictures[0], kept);
  EXPECT_EQ(app.imagePaths[0], pictureA);
  EXPECT_EQ(app.canvasGrabs[0]->pixels, keptGrab->pixels);
  EXPECT_EQ(FrontDialog(), TFrontDialog::None);
}

}  // namespace
