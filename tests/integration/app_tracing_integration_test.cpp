// Tracing on the real window: two tracks and a via across both faces laid by clicks on
// the Blend view (one of them zoomed in), the board's size typed in the band, and the
// nets the program works out from them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <utility>

#include "app/app_state.h"
#include "app/tracing/trace_exports.h"
#include "app/tracing/trace_tools.h"
#include "gui/gui.h"
#include "tracing/trace_edits.h"
#include "app/sessions/session_actions.h"
#include "platform/input.h"
#include "support/app_driver.h"
#include "support/gl_window.h"
#include "support/test_pictures.h"

namespace {

// The tracing tools row sits where the mark tools are: 16 columns of 63 pixels.
constexpr int kToolsY = 112;
int ColumnCentreX(int k) { return 8 + 63 * k + 29; }
constexpr int kTrackColumn = 1, kViaColumn = 2, kSizeColumn = 12;

class TracingOnGlTest : public GlWindowTest {
 protected:
  void SetUp() override {
    GlWindowTest::SetUp();
    driver = std::make_unique<TAppDriver>(nullptr);
    folder = MakeTempFolder();
    const std::string picture = folder + "/board.bmp";
    WriteTestBmp(picture, 80, 60, [](int x, int y) { return static_cast<uint32_t>((x * 3) << 8 | y * 4); });
    testing::internal::CaptureStdout();
    driver->LoadIntoCurrentSlot(picture);
    driver->SelectTab(1);
    driver->LoadIntoCurrentSlot(picture);
    driver->SelectTab(2);
    testing::internal::GetCapturedStdout();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  void Key(int code) {
    FeedKeyPress(code);
    driver->Frame(900, 150, false);
  }
  void Type(const std::string& text) {
    for (const char c : text) FeedTypedChar(c);
    driver->Frame(ColumnCentreX(kSizeColumn), kToolsY, false);
  }

  std::unique_ptr<TAppDriver> driver;
  std::string folder;
};

TEST_F(TracingOnGlTest, TwoTracksAndAViaAcrossBothFacesMakeOneNet) {
  Key('T');
  ASSERT_TRUE(app.tracing.on);
  // A 100.4 x 57.8 mm board: ten frame pixels per mm. The field takes it when it loses
  // the focus, here to a click on the row's label.
  driver->Click(ColumnCentreX(kSizeColumn) + 31, kToolsY);
  Type("100.4 x 57.8");
  driver->Click(ColumnCentreX(0), kToolsY);
  ASSERT_TRUE(app.traces.boardSize);
  EXPECT_EQ(*app.traces.boardSize, (TBoardSizeMm{100.4, 57.8}));

  // The mix shows A: a track on the top face, ended by Escape. At 1x a window pixel is
  // the rectangle's pixel at minus the canvas origin (10, 180).
  driver->Click(410, 430);
  driver->Click(510, 430);
  Key(27);
  // A via dropped a few pixels off the track's end lands on it.
  driver->Click(ColumnCentreX(kViaColumn), kToolsY);
  driver->Click(513, 433);
  // The mix shows B: the second track starts on the via, zoomed in twice about the
  // centre, and ends with a right click.
  Key('C');
  driver->Click(ColumnCentreX(kTrackColumn), kToolsY);
  Key('+');
  Key('+');
  ASSERT_EQ(app.blendView.zoomStep, 8);
  const TVec2 viaOnScreen = app.blendView.RectangleToScreen({500, 250});
  driver->Click(static_cast<int>(viaOnScreen.x) + 10 + 3, static_cast<int>(viaOnScreen.y) + 180 - 2);
  const TVec2 end = app.blendView.RectangleToScreen({560, 330});
  driver->Click(static_cast<int>(end.x) + 10, static_cast<int>(end.y) + 180);
  FeedMouseButton(3, true);
  driver->Frame(900, 400, false);
  FeedMouseButton(3, false);
  driver->Frame(900, 400, false);
  // A lone track on B, crossing nothing.
  Key('0');
  driver->Click(610, 600);
  driver->Click(710, 600);
  Key(27);

  ASSERT_EQ(app.traces.tracks.size(), 3u);
  ASSERT_EQ(app.traces.vias.size(), 1u);
  EXPECT_EQ(app.traces.tracks[0].face, TFace::A);
  EXPECT_EQ(app.traces.tracks[0].points, (std::vector<TTracePoint>{{400, 250}, {500, 250}}));
  EXPECT_EQ(app.traces.vias[0].at, (TTracePoint{500, 250}));
  EXPECT_EQ(app.traces.tracks[1].face, TFace::B);
  ASSERT_EQ(app.traces.tracks[1].points.size(), 2u);
  EXPECT_EQ(app.traces.tracks[1].points[0], (TTracePoint{500, 250}));  // snapped onto the via
  // A click lands on the board spot under the pointer: at 4x, within the quarter pixel
  // the window pixel covers.
  EXPECT_NEAR(app.traces.tracks[1].points[1].x, 560, 0.3);
  EXPECT_NEAR(app.traces.tracks[1].points[1].y, 330, 0.3);
  EXPECT_EQ(app.traces.tracks[2].face, TFace::B);

  // The nets as the program works them out.
  const TNetlist& nets = CurrentNets();
  ASSERT_EQ(nets.nets.size(), 2u);
  EXPECT_EQ(nets.trackNet, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(nets.viaNet, (std::vector<int>{0}));
  // Hovering the via lights its net.
  driver->Frame(511, 431, false);
  EXPECT_EQ(app.tracing.hoveredNet, 0);
  // The session carries the traces.
  EXPECT_EQ(CaptureSession(folder + "/board.tessarine").traces, app.traces);
}

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// While tracing, the mix row's free columns hold the three exports: 1 to 3.
constexpr int kExportsY = 63;

TEST_F(TracingOnGlTest, TheBandsExportButtonsWriteEachFileButNeverAnInput) {
  testing::internal::CaptureStdout();  // each dialog's answer is printed
  Key('T');
  // Nothing traced yet: the reason, and no dialog.
  driver->Click(ColumnCentreX(1), kExportsY);
  EXPECT_EQ(app.fileError, (std::vector<std::string>{"Could not export the board", "There are no traces yet."}));
  EXPECT_EQ(driver->saveDialogCalls, 0);
  app.fileError.clear();

  EditTraces(EditSizingBoard(app.traces, TBoardSizeMm{100.4, 57.8}));
  driver->Click(ColumnCentreX(kViaColumn), kToolsY);
  driver->Click(510, 430);
  driver->Click(ColumnCentreX(kTrackColumn), kToolsY);
  driver->Click(410, 430);
  driver->Click(510, 430);
  Key(27);
  ASSERT_EQ(app.traces.tracks.size(), 1u);

  struct TCase {
    int column;
    const char* name;
    const char* opening;
  };
  const TCase cases[] = {{1, "board.kicad_pcb", "(kicad_pcb (version 20211014)"},
                         {2, "traces.svg", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "},
                         {3, "nets.csv", "net,pins,vias\n"}};
  for (const TCase& exported : cases) {
    SCOPED_TRACE(exported.name);
    const std::string path = folder + "/" + exported.name;
    driver->clockMs += 4000;  // the toast before is over: one shows at a time
    driver->Frame(900, 150, false);
    driver->QueueSaveAnswer(path);
    driver->Click(ColumnCentreX(exported.column), kExportsY);
    EXPECT_TRUE(app.fileError.empty());
    EXPECT_EQ(gui.toastText, "Exported " + path);
    EXPECT_EQ(FileText(path).rfind(exported.opening, 0), 0u);
  }
  // The board file is the command line's: the same traces make the same text.
  std::string error;
  EXPECT_EQ(FileText(folder + "/board.kicad_pcb"), TraceExportText(app.traces, TTraceExport::Board, error));

  // A picture the work reads is never written over; a cancelled dialog writes nothing.
  const std::string picture = folder + "/board.bmp";
  const std::string pictureBefore = FileText(picture);
  driver->QueueSaveAnswer(picture);
  driver->Click(ColumnCentreX(1), kExportsY);
  ASSERT_EQ(app.fileError.size(), 2u);
  EXPECT_EQ(app.fileError[0], "Could not export the board");
  EXPECT_NE(app.fileError[1].find("it is one of the files this run reads"), std::string::npos) << app.fileError[1];
  EXPECT_EQ(FileText(picture), pictureBefore);
  app.fileError.clear();
  const auto filesBefore = std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
  driver->QueueSaveAnswer("");
  driver->Click(ColumnCentreX(3), kExportsY);
  EXPECT_TRUE(app.fileError.empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), filesBefore);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find(folder + "/board.kicad_pcb\n"), std::string::npos) << printed;
}

// A drag moves where the canvas starts in the picture's wrapped-around pixels and uploads
// only what it painted: on the screen, the canvas then shows what the picture painted
// whole shows.
TEST_F(TracingOnGlTest, ADraggedViewShowsOnScreenWhatItsPicturePaintedWholeShows) {
  Key('T');
  const int width = CanvasWidth(), height = CanvasHeight();
  const auto at = [](double x, double y) {
    const TVec2 p = app.blendView.ScreenToRectangle({x, y});
    return TTracePoint{p.x, p.y};
  };
  for (int row = 0; row < 6; ++row) {
    TTraceTrack track;
    track.face = row % 2 ? TFace::A : TFace::B;
    track.widthMm = 0.3 + 0.2 * row;
    for (int column = 0; column < 9; ++column) {
      TTraceVia via;
      via.at = at(40 + 115 * column + 9 * row, 30 + 95 * row);
      EditTraces(EditAdding(app.traces, via));
      track.points.push_back(via.at);
    }
    EditTraces(EditAdding(app.traces, track));
  }
  // Each frame's drawing reaches GL, as when the window ends it: the grab sends it.
  const auto shownFrame = [this] {
    driver->Frame(900, 150, false);
    GrabPixmap(0, 0, 1, 1);
  };
  Key('+');
  Key('+');
  WaitForTracePictures();
  shownFrame();
  for (const auto& [dx, dy] : {std::pair{150, 110}, {-320, 60}, {70, -230}, {-1, 0}}) {
    app.blendView.PanBy(dx, dy, width, height);
    shownFrame();
  }
  const auto dragged = GrabPixmap(kCanvasX, kCanvasY, width, height);
  ASSERT_NE(app.tracing.layer.originX + app.tracing.layer.originY, 0) << "the drags wrapped the picture round";

  app.tracing.layer.image.reset();  // painted whole, as the first picture is
  driver->Frame(900, 150, false);
  const auto whole = GrabPixmap(kCanvasX, kCanvasY, width, height);
  int differing = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) differing += dragged->ReadPixel(x, y) != whole->ReadPixel(x, y);
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(TracingOnGlTest, AtTheDefaultsAClickDropsNoTrace) {
  driver->Click(110, 300);
  driver->Click(310, 300);
  EXPECT_FALSE(app.tracing.on);
  EXPECT_TRUE(app.traces.Empty());
  EXPECT_TRUE(CaptureSession(folder + "/board.tessarine").traces.Empty());
  // Nothing written beside the picture.
  const auto files = std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
  EXPECT_EQ(files, 1);
}

}  // namespace
