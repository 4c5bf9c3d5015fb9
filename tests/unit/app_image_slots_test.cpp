// Image tabs on the recording backend: the load path, the dialog's arguments, the
// toast, the error dialog, the layout, when the canvas is grabbed, and the dialog of a
// load that takes long.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app_state.h"
#include "app/picture_load.h"
#include "gui/gui.h"
#include "platform/input.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/gui_fixture.h"
#include "support/test_pictures.h"

namespace {

class ImageSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder();
    picture = folder + "/board face.bmp";
    WriteTestBmp(picture, 40, 30, [](int x, int y) { return static_cast<uint32_t>(x * 6) << 16 | y * 8; });
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string LoadCapturingStdout(const std::string& path) {
    testing::internal::CaptureStdout();
    driver.LoadIntoCurrentSlot(path);
    return testing::internal::GetCapturedStdout();
  }

  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
  std::string folder;
  std::string picture;
};

TEST_F(ImageSlotsTest, LayoutWithoutAndWithAPicture) {
  driver.Frame(0, 0, false);
  EXPECT_NE(FindRect(recorder, 8, 64, 164, 24), nullptr);
  EXPECT_NE(FindText(recorder, "Load Image A"), nullptr);
  EXPECT_NE(FindRect(recorder, 8, 92, 1008, 24), nullptr);
  EXPECT_EQ(FindText(recorder, "Flip X"), nullptr);

  LoadCapturingStdout(picture);
  driver.Frame(0, 0, false);
  EXPECT_NE(FindText(recorder, "Flip X"), nullptr);
  EXPECT_NE(FindText(recorder, "Flip y"), nullptr);
  EXPECT_NE(FindText(recorder, "0 deg"), nullptr);
  EXPECT_NE(FindRect(recorder, 682, 136, 333, 24), nullptr);  // the rotation dropdown
  const auto pictures = recorder.Of(TDrawOp::SubImageRect);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].state.r, 255);  // full brightness, not the text colour
  EXPECT_EQ(pictures[0].w, 1004.0f);
  EXPECT_EQ(pictures[0].h, 578.0f);
}

TEST_F(ImageSlotsTest, SuccessfulLoadPrintsThePathShowsTheToastAndGrabs) {
  const std::string output = LoadCapturingStdout(picture);
  EXPECT_EQ(output, picture + "\n");
  EXPECT_EQ(driver.lastDialogTitle, "aa");
  EXPECT_EQ(driver.lastDialogFilter, "Image Files:gif,png,jpg,bmp,tga,webp;All Files:*");
  ASSERT_NE(app.images[0], nullptr);
  EXPECT_EQ(app.pixmaps[0]->width, 1004);
  EXPECT_EQ(app.pixmaps[0]->height, 588);
  EXPECT_EQ(app.imagePaths[0], picture);
  EXPECT_EQ(gui.toastText, "Loaded " + picture);
  EXPECT_EQ(gui.toastAlignTop, 0);
  EXPECT_EQ(gui.toastR, 80);
  EXPECT_EQ(recorder.grabCount, 1 + 1);  // the brush at start-up, then the load's frame
  ASSERT_NE(app.canvasGrabs[0], nullptr);
  EXPECT_EQ(app.canvasGrabs[0]->width, 1004);
  EXPECT_EQ(app.canvasGrabs[0]->height, 578);
}

TEST_F(ImageSlotsTest, ToastAlreadyShowingSuppressesTheNextOne) {
  LoadCapturingStdout(picture);
  const std::string second = folder + "/second.bmp";
  WriteTestBmp(second, 8, 8, [](int, int) { return 0x808080u; });
  LoadCapturingStdout(second);
  EXPECT_EQ(gui.toastText, "Loaded " + picture);
  EXPECT_EQ(app.imagePaths[0], second);
}

TEST_F(ImageSlotsTest, CancelledOrShortPathsChangeNothing) {
  for (const std::string& answer : {std::string(), std::string(" a/ \t")}) {
    EXPECT_EQ(LoadCapturingStdout(answer), answer + "\n");
    EXPECT_EQ(app.images[0], nullptr);
    EXPECT_EQ(app.imagePaths[0], "");
    EXPECT_EQ(app.loadFailed, 0);
  }
}

TEST_F(ImageSlotsTest, FailedLoadShowsTheErrorDialogUntilOk) {
  LoadCapturingStdout(picture);
  const std::string notAPicture = folder + "/notes.png";
  std::ofstream(notAPicture) << "just some text\n";
  LoadCapturingStdout(notAPicture);
  EXPECT_EQ(app.images[0], nullptr);
  EXPECT_EQ(app.imagePaths[0], notAPicture);
  EXPECT_EQ(app.loadFailed, 1);
  driver.Frame(0, 0, false);
  EXPECT_NE(FindText(recorder, "Could not load that image"), nullptr);
  EXPECT_NE(FindText(recorder, "Only gif, png, jpg, bmp, tga, webp"), nullptr);
  EXPECT_NE(FindText(recorder, "Error"), nullptr);
  // "Ok" sits below two labels and the spacer: y 355 + 24 + 4 + 24 + 4 + 8 = 419.
  driver.Click(512, 431);
  EXPECT_EQ(app.loadFailed, 0);
  driver.Frame(0, 0, false);
  EXPECT_EQ(FindText(recorder, "Could not load that image"), nullptr);
}

// The dialog's second line names the formats only when the file's content is at fault.
TEST_F(ImageSlotsTest, TheLoadErrorSaysTheCauseWhenItIsNotTheFormat) {
  const std::string notAPicture = folder + "/notes.jpg";
  std::ofstream(notAPicture) << "just some text\n";
  std::filesystem::create_directory(folder + "/photos.jpg");
  const std::string wide = folder + "/wide.bmp";
  WriteTestBmp(wide, 4, 3, [](int, int) { return 0x808080u; });
  {
    // The header's sides, little-endian at bytes 18 and 22.
    std::fstream header(wide, std::ios::in | std::ios::out | std::ios::binary);
    header.seekp(18);
    const char sides[] = {0x40, char(0x9C), 0, 0, 0x30, 0x75, 0, 0};
    header.write(sides, sizeof sides);
  }
  const struct {
    std::string path, secondLine;
  } cases[] = {
      {notAPicture, "Only gif, png, jpg, bmp, tga, webp"},
      {folder + "/gone.jpg", "There is no file " + folder + "/gone.jpg"},
      {folder + "/photos.jpg", folder + "/photos.jpg is a folder, not a picture"},
      {wide, wide + " is too large: 40000 x 30000 pixels, more than the 200 megapixels Tessarine reads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    LoadCapturingStdout(c.path);
    ASSERT_EQ(app.loadFailed, 1);
    driver.Frame(0, 0, false);
    EXPECT_NE(FindText(recorder, "Could not load that image"), nullptr);
    EXPECT_NE(FindText(recorder, c.secondLine), nullptr);
    driver.Click(512, 431);
    ASSERT_EQ(app.loadFailed, 0);
  }
}

// A path too long for the window is shortened in its middle by whole letters: the line
// stays valid UTF-8 however wide its letters are.
TEST_F(ImageSlotsTest, ALongPathInTheErrorIsShortenedByWholeLetters) {
  std::string deep = folder;
  for (int level = 0; level < 12; ++level) deep += "/\xC3\xA9t\xC3\xA9-\xE6\x9D\xBF-\xE5\x9F\xBA";
  const std::string missing = deep + "/face.jpg";
  LoadCapturingStdout(missing);
  driver.Frame(0, 0, false);
  bool shortened = false;
  for (const TDrawCall& call : recorder.Of(TDrawOp::Text)) {
    if (call.text.find("...") == std::string::npos) continue;
    shortened = true;
    EXPECT_LE(TextWidth(call.text), 1024 - 32);
    // Every lead byte is followed by exactly the continuation bytes it announces.
    for (size_t i = 0; i < call.text.size();) {
      const auto lead = static_cast<unsigned char>(call.text[i]);
      const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
      ASSERT_NE(length, 0u) << "a letter cut in half at byte " << i;
      ASSERT_LE(i + length, call.text.size());
      for (size_t k = 1; k < length; ++k) {
        ASSERT_EQ(static_cast<unsigned char>(call.text[i + k]) & 0xC0, 0x80) << "at byte " << i + k;
      }
      i += length;
    }
  }
  EXPECT_TRUE(shortened);
}

TEST_F(ImageSlotsTest, GrabsOnlyInReleaseFramesOnASlotWithAPicture) {
  driver.Click(500, 500);
  EXPECT_EQ(recorder.grabCount, 1);  // only the brush: slot A is empty
  LoadCapturingStdout(picture);
  const int afterLoad = recorder.grabCount;
  driver.Frame(500, 500, false);
  driver.Frame(500, 500, true);
  EXPECT_EQ(recorder.grabCount, afterLoad);
  driver.Frame(500, 500, false);
  EXPECT_EQ(recorder.grabCount, afterLoad + 1);
}

TEST_F(ImageSlotsTest, ALongLoadShowsItsProgressAndCancelLeavesTheSlotAsItWas) {
  // Every load counts as long: none is waited for.
  app.loadPatienceMs = 0;
  LoadCapturingStdout(picture);
  EXPECT_EQ(app.images[0], nullptr);
  ASSERT_TRUE(PictureLoadRunning());
  // The click's frame already shows the dialog, over the tab that goes on drawing.
  EXPECT_NE(FindText(recorder, "Loading"), nullptr);
  EXPECT_NE(FindText(recorder, "board face.bmp"), nullptr);
  EXPECT_NE(FindText(recorder, "Load Image A"), nullptr);
  driver.FramesWhileLoading();
  ASSERT_NE(app.images[0], nullptr);
  EXPECT_EQ(app.imagePaths[0], picture);
  EXPECT_EQ(gui.toastText, "Loaded " + picture);
  ASSERT_NE(app.canvasGrabs[0], nullptr) << "no release grabbed it: the frame after the load does";

  // Large enough that its load is still going when the click's release comes, three
  // frames later (a button acts on the release): 24 megapixels take a good fraction of a
  // second to decode and halve even on a fast machine, three frames a few milliseconds.
  const std::shared_ptr<TMipPyramid> kept = app.fullPictures[0];
  const std::string other = folder + "/other.bmp";
  WriteTestBmp(other, 6000, 4000, [](int x, int y) { return static_cast<uint32_t>(x ^ y); });
  gui.toastText.clear();
  LoadCapturingStdout(other);
  ASSERT_TRUE(PictureLoadRunning());
  const TDrawCall* cancel = FindText(recorder, "Cancel");
  ASSERT_NE(cancel, nullptr);
  driver.Click(static_cast<int>(cancel->x) + 4, static_cast<int>(cancel->y) + 4);
  driver.FramesWhileLoading();
  EXPECT_EQ(app.fullPictures[0], kept);
  EXPECT_EQ(app.imagePaths[0], picture);
  EXPECT_EQ(gui.toastText, "");
  EXPECT_EQ(app.loadFailed, 0);
  driver.Frame(0, 0, false);
  EXPECT_EQ(FindText(recorder, "Loading"), nullptr);
}

TEST_F(ImageSlotsTest, ALongLoadThatFailsRaisesTheErrorAsAQuickOneDoes) {
  app.loadPatienceMs = 0;
  const std::string broken = folder + "/broken.png";
  std::ofstream(broken) << "not a picture";
  LoadCapturingStdout(broken);
  driver.FramesWhileLoading();
  EXPECT_EQ(app.loadFailed, 1);
  EXPECT_EQ(app.images[0], nullptr);
  EXPECT_EQ(app.imagePaths[0], broken);
}

TEST_F(ImageSlotsTest, AQuickLoadShowsNoDialogAndIsPlacedInItsOwnFrame) {
  LoadCapturingStdout(picture);
  EXPECT_FALSE(PictureLoadRunning());
  EXPECT_NE(app.images[0], nullptr);
  EXPECT_EQ(FindText(recorder, "Loading"), nullptr);
}

// Scanners write TIFF, which the dialog's picture group does not list: dropped, it loads
// all the same, whatever the letter case of its extension.
TEST_F(ImageSlotsTest, DroppedPicturesAreKnownByTheirExtensionsTiffIncluded) {
  const struct {
    const char* name;
    bool loads;
  } cases[] = {{"scan.tif", true}, {"SCAN.TIFF", true}, {"face.Jpg", true}, {"notes.txt", false}, {"tif", false}};
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    RestartApplication();
    const std::string dropped = folder + "/" + entry.name;
    std::filesystem::copy_file(picture, dropped, std::filesystem::copy_options::overwrite_existing);
    testing::internal::CaptureStdout();
    FeedDroppedFile(dropped);
    driver.Frame(0, 0, false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(app.images[0] != nullptr, entry.loads);
  }
}

}  // namespace
