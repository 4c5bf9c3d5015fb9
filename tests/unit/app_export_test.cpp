// The export's size and file names, and `--export`, the export without a window; the
// exported pixels are checked against the view on real OpenGL in the integration tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "app/app_state.h"
#include "app/export/export.h"
#include "app/export/export_command.h"
#include "app/export/export_job.h"
#include "app/images/corners.h"
#include "app/images/image_slots.h"
#include "app/sessions/session_actions.h"
#include "gui/gui.h"
#include "imaging/pixmap_loader.h"
#include "platform/recording_backend.h"
#include "sample_board.h"
#include "support/app_driver.h"
#include "support/test_pictures.h"

namespace {

// A request whose faces show `density` picture pixels per rectangle pixel along each axis.
TExportRequest RequestAtDensity(double densityA, double densityB) {
  TExportRequest request;
  request.rectangleWidth = 1004;
  request.rectangleHeight = 578;
  const double densities[] = {densityA, densityB};
  for (int s = 0; s < 2; ++s) {
    TPlaneMapping mapping;
    mapping.nx = {densities[s], 0};
    mapping.ny = {0, densities[s]};
    request.rectangleToPicture[s] = mapping;
  }
  return request;
}

TEST(Export, SizeFollowsTheMoreDetailedPictureWithinTheLimit) {
  const struct {
    double a, b;
    int width, height;
  } cases[] = {
      {0.4, 0.2, 1004, 578},   // never below the view's own size
      {1.0, 2.5, 2510, 1445},  // the denser face decides
      {3.0, 1.0, 3012, 1734},
      {100, 1, 10543, 6069},   // 64 megapixels at most
  };
  for (const auto& c : cases) {
    const TExportSize size = ExportSize(RequestAtDensity(c.a, c.b));
    EXPECT_EQ(size.width, c.width) << c.a << " " << c.b;
    EXPECT_EQ(size.height, c.height) << c.a << " " << c.b;
    EXPECT_LE(int64_t{size.width} * size.height, kMaxExportPixels);
  }
}

TEST(Export, FacesAreNamedBesideTheView) {
  EXPECT_EQ(ExportPaths("/work/board.png", false), std::vector<std::string>{"/work/board.png"});
  EXPECT_EQ(ExportPaths("/work/board.png", true),
            (std::vector<std::string>{"/work/board.png", "/work/board-A.png", "/work/board-B.png"}));
}

// A small generated pair of the two faces of a board, and the sessions made from it.
class ExportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder();
    TSampleOptions options;
    options.photoWidth = 640;
    options.photoHeight = 480;
    options.boardPixelsPerMm = 8;
    std::string error;
    ASSERT_TRUE(WriteSamplePair(MakeSamplePair(options), options, folder + "/pristine", error)) << error;
    work = folder + "/work";
    top = work + "/board-top.jpg";
    bottom = work + "/board-bottom.jpg";
    session = work + "/board.tessarine";
    FreshWorkFolder();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // The work folder with the pair alone in it.
  void FreshWorkFolder() {
    std::filesystem::remove_all(work);
    std::filesystem::create_directory(work);
    for (const char* name : {"/board-top.jpg", "/board-bottom.jpg"}) {
      std::filesystem::copy_file(folder + "/pristine" + name, work + name);
    }
  }
  // Loads the pair as the load buttons would, sets the view up, and saves the session.
  void SaveSession(const std::function<void()>& setUp) {
    RestartApplication();
    ASSERT_TRUE(LoadSlotPicture(0, top));
    ASSERT_TRUE(LoadSlotPicture(1, bottom));
    EnsureDefaultCorners();
    setUp();
    ASSERT_TRUE(SaveSessionTo(session));
  }
  // The button's export of the view as it is now, to `path`.
  void ExportFromTheWindow(const std::string& path) {
    StartExport(path, false);
    while (ExportRunning()) driver.Frame(1019, 168, false);
    ASSERT_EQ(gui.toastText, "Exported " + path);
  }
  std::set<std::string> FolderEntries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work)) names.insert(entry.path().filename().string());
    return names;
  }

  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
  std::string folder, work, top, bottom, session;
};

TEST_F(ExportCommandTest, WritesWhatTheExportButtonWritesForTheSession) {
  const std::array<float, 8> spread{10, 180, 1014, 180, 1014, 758, 10, 758};
  const std::array<float, 8> tilted{60, 230, 950, 200, 990, 700, 30, 740};
  const std::vector<std::function<void()>> setUps = {
      [&] {  // a mix, perspective, marks at 75%, a mirrored B on its own handles
        app.blendAmount = 0.3f;
        app.perspective = 1;
        app.flipX[1] = 1;
        app.corners = {spread, tilted};
        app.marks.push_back(std::make_shared<tDrawMark>(300.0f, 300.0f, app.markColors[0]));
        app.marks.push_back(std::make_shared<tDrawMark>(700.5f, 555.0f, app.markColors[5]));
        app.markAlphaIndex = 1;
      },
      [&] {  // the difference of A turned a quarter and B, bilinear
        app.difference = 1;
        app.rotationIndex[0] = 1;
        app.corners = {tilted, spread};
      },
  };
  for (size_t k = 0; k < setUps.size(); ++k) {
    SaveSession(setUps[k]);
    const std::string fromWindow = work + "/window.png", fromCommand = work + "/command.png";
    ExportFromTheWindow(fromWindow);

    RestartApplication();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunExportCommand(session, fromCommand), 0) << k;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << k;
    const auto expected = LoadPixmap(fromWindow), written = LoadPixmap(fromCommand);
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(written, nullptr) << k;
    EXPECT_EQ(written->width, expected->width) << k;
    EXPECT_EQ(written->height, expected->height) << k;
    EXPECT_TRUE(written->pixels == expected->pixels) << k;
  }
}

TEST_F(ExportCommandTest, AFailureSaysWhyOnOneLineAndWritesNothing) {
  const struct {
    const char* what;
    std::function<void()> breakIt;
    std::string target;
    std::string reason;
  } cases[] = {
      {"no session", [&] { std::filesystem::remove(session); }, "/blend.png",
       "could not open the session "},
      {"not a session", [&] { std::ofstream(session) << "{\"format\": 1}"; }, "/blend.png",
       "could not open the session "},
      {"a picture gone", [&] { std::filesystem::remove(bottom); }, "/blend.png",
       "Image B: missing "},
      {"a picture unreadable", [&] { std::ofstream(top) << "not a picture"; }, "/blend.png",
       "Image A: could not read "},
      {"a target in no folder", [] {}, "/gone/blend.png", "there is no folder "},
      {"a target that is a folder", [&] { std::filesystem::create_directory(work + "/blend.png"); },
       "/blend.png", "blend.png is a folder"},
      // The run's own inputs are never written over, under whatever name.
      {"the session itself", [] {}, "/board.tessarine", "will not write "},
      {"a picture of the session", [] {}, "/../work/board-top.jpg", "will not write "},
  };
  for (const auto& c : cases) {
    FreshWorkFolder();
    SaveSession([] {});
    c.breakIt();
    // A fresh run, as the command line is: the window that saved the session is gone.
    RestartApplication();
    const std::set<std::string> before = FolderEntries();
    const std::string target = work + c.target;
    const std::string targetBefore = std::filesystem::is_regular_file(target) ? ReadAll(target) : "";
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunExportCommand(session, target), 1) << c.what;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.reason), std::string::npos) << c.what << ": " << said;
    EXPECT_EQ(said.rfind("tessarine: ", 0), 0u) << c.what << ": " << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
    EXPECT_EQ(FolderEntries(), before) << c.what;
    if (!targetBefore.empty()) {
      EXPECT_TRUE(ReadAll(target) == targetBefore) << c.what;
    }
  }
}

TEST_F(ExportCommandTest, ASessionWithAnEmptySlotHasNothingToExport) {
  RestartApplication();
  ASSERT_TRUE(LoadSlotPicture(0, top));
  ASSERT_TRUE(SaveSessionTo(session));
  RestartApplication();
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunExportCommand(session, work + "/blend.png"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "tessarine: the session needs both A and B images to export\n");
  EXPECT_FALSE(std::filesystem::exists(work + "/blend.png"));
}

}  // namespace
