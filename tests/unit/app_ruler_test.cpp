// The ruler on the recording backend: two clicks measure, in frame pixels until the
// board's size is known and in mm after; a length typed in the size field then gives the
// board the size that puts the ruler's ends that far apart, in the proportions of the
// board's outline on the top face's photo, or of the size it had.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "app/app_state.h"
#include "app/tracing/trace_tools.h"
#include "platform/input.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/gui_fixture.h"
#include "support/test_pictures.h"
#include "support/tracing_band.h"

namespace {

class RulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Photos of half the canvas's size, the handles outlining 800 x 400 canvas pixels:
    // a board twice as wide as it is high.
    folder = MakeTempFolder();
    const std::string photo = folder + "/board.bmp";
    WriteTestBmp(photo, 502, 289, [](int x, int y) { return static_cast<uint32_t>(0x306040 + (x + y) % 7); });
    TraceOverPhoto(driver, photo, {100, 200, 900, 200, 900, 600, 100, 600});
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // Typed into the size field over what it shows, which the field takes when a click
  // elsewhere ends the typing.
  void TypeSize(const std::string& text) {
    driver.Click(ColumnCentreX(kSizeColumn) + 31, kToolsY);
    for (int i = 0; i < 20; ++i) FeedTypedChar(8);
    for (const char c : text) {
      FeedKeyPress(std::toupper(static_cast<unsigned char>(c)));
      FeedTypedChar(c);
    }
    driver.Frame(ColumnCentreX(kSizeColumn) + 31, kToolsY, false);
    driver.Click(ColumnCentreX(0), kToolsY);
  }
  // At 1x a window pixel is the rectangle's pixel at minus the canvas origin (10, 180).
  void Measure(int x0, int y0, int x1, int y1) {
    driver.Click(x0, y0);
    driver.Click(x1, y1);
  }

  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
  std::string folder;
};

TEST_F(RulerTest, MeasuresAndALengthTypedSizesTheBoard) {
  const TDrawCall* ruler = FindText(recorder, "Ruler");
  ASSERT_NE(ruler, nullptr) << "in the view's options row while tracing";
  driver.Click(static_cast<int>(ruler->x) + 4, static_cast<int>(ruler->y) + 4);
  ASSERT_EQ(app.tracing.tool, TTraceTool::Measure);

  // The second end follows the pointer until it is clicked.
  driver.Click(110, 300);
  driver.Frame(210, 300, false);
  EXPECT_NE(FindText(recorder, "100.0 px"), nullptr);
  driver.Click(410, 300);
  driver.Frame(600, 500, false);
  EXPECT_NE(FindText(recorder, "300.0 px"), nullptr);
  EXPECT_TRUE(app.traces.Empty()) << "measuring traces nothing";

  // 300 frame pixels across are 50 mm, on a board half as high as it is wide.
  TypeSize("50");
  ASSERT_TRUE(app.traces.boardSize);
  EXPECT_NEAR(app.traces.boardSize->width, 50 * 1004 / 300.0, 1e-6);
  EXPECT_NEAR(app.traces.boardSize->height, 25 * 1004 / 300.0, 1e-6);
  driver.Frame(600, 500, false);
  EXPECT_NE(FindText(recorder, "50.00 mm"), nullptr);
  // The field shows it to four digits; a click in and out of it leaves the size as it is.
  EXPECT_NE(FindText(recorder, "167.3 x 83.67"), nullptr);
  const TBoardSizeMm taken = *app.traces.boardSize;
  driver.Click(ColumnCentreX(kSizeColumn) + 31, kToolsY);
  driver.Click(ColumnCentreX(0), kToolsY);
  EXPECT_EQ(*app.traces.boardSize, taken);

  // Measured down the board, in mm now; a new length keeps the proportions.
  Measure(110, 300, 110, 400);
  driver.Frame(600, 500, false);
  const double downMm = 100 * app.traces.boardSize->height / 578;
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.2f mm", downMm);
  EXPECT_NE(FindText(recorder, shown), nullptr) << shown;
  TypeSize("29");
  EXPECT_NEAR(app.traces.boardSize->height, 29 * 578 / 100.0, 1e-6);
  EXPECT_NEAR(app.traces.boardSize->width, 2 * 29 * 578 / 100.0, 1e-6);
  // A size typed whole still counts as the board's size.
  TypeSize("100 x 80");
  EXPECT_EQ(*app.traces.boardSize, (TBoardSizeMm{100, 80}));
  // Ctrl+Z takes the sizes back one by one, as any edit.
  FeedKeyPress('Z', kModCtrl);
  driver.Frame(600, 500, false);
  EXPECT_NEAR(app.traces.boardSize->height, 29 * 578 / 100.0, 1e-6);
  // Escape puts the ruler away; a length typed then changes nothing.
  FeedKeyPress(27);
  driver.Frame(600, 500, false);
  EXPECT_EQ(FindText(recorder, shown), nullptr);
  const TBoardSizeMm kept = *app.traces.boardSize;
  TypeSize("10");
  EXPECT_EQ(*app.traces.boardSize, kept);
}

}  // namespace
