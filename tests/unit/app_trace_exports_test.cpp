// The tracing band's exports on the recording backend: the name typed in the save dialog
// gets the file's own extension when it has none, and a file that extension names is
// asked about before it is replaced, since the dialog only asked about the bare name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app_state.h"
#include "app/tracing/trace_tools.h"
#include "gui/gui.h"
#include "platform/input.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/gui_fixture.h"
#include "support/test_pictures.h"
#include "support/tracing_band.h"
#include "tracing/trace_edits.h"

namespace fs = std::filesystem;

namespace {

// While tracing, the mix row's free columns hold the exports: "Board", "SVG", "Nets".
constexpr int kExportsY = 63;

class TraceExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShowBlankBlendView(driver);
    folder = MakeTempFolder();
    FeedKeyPress('T');
    driver.Frame(900, 150, false);
    EditTraces(EditSizingBoard(app.traces, TBoardSizeMm{100.4, 57.8}));
    TTraceVia via;
    via.at = {200, 100};
    EditTraces(EditAdding(app.traces, via));
    testing::internal::CaptureStdout();  // each dialog's answer is printed
  }
  void TearDown() override {
    testing::internal::GetCapturedStdout();
    fs::remove_all(folder);
  }
  void Export(int column, const std::string& answer) {
    driver.QueueSaveAnswer(answer);
    driver.Click(ColumnCentreX(column), kExportsY);
    driver.Frame(900, 150, false);
  }

  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
  std::string folder;
};

TEST_F(TraceExportsTest, ANameWithoutAnExtensionGetsTheFilesOwn) {
  struct TCase {
    int column;
    const char* typed;
    const char* written;
  };
  const TCase cases[] = {
      {1, "board", "board.kicad_pcb"},   {2, "traces", "traces.svg"}, {3, "nets", "nets.csv"},
      {3, "nets.txt", "nets.txt"},  // an extension of the user's own is kept
      {1, "copy.v2", "copy.v2"},
  };
  for (const TCase& exported : cases) {
    SCOPED_TRACE(exported.typed);
    driver.clockMs += 4000;  // the toast before is over: one shows at a time
    Export(exported.column, folder + "/" + exported.typed);
    EXPECT_TRUE(app.fileError.empty());
    EXPECT_TRUE(app.replacePromptPath.empty());
    EXPECT_TRUE(fs::exists(folder + "/" + exported.written));
    EXPECT_EQ(gui.toastText, "Exported " + folder + "/" + exported.written);
  }
  EXPECT_FALSE(fs::exists(folder + "/board"));
  EXPECT_FALSE(fs::exists(folder + "/traces"));
  EXPECT_FALSE(fs::exists(folder + "/nets"));
}

TEST_F(TraceExportsTest, TheFileTheExtensionNamesIsAskedAboutBeforeItIsReplaced) {
  const std::string written = folder + "/board.kicad_pcb";
  { std::ofstream(written) << "kept"; }
  for (const char* answer : {"Cancel", "Replace"}) {
    SCOPED_TRACE(answer);
    Export(1, folder + "/board");
    EXPECT_EQ(ReadAll(written), "kept") << "nothing written before the answer";
    EXPECT_NE(FindText(recorder, "board.kicad_pcb already exists."), nullptr);
    const TDrawCall* button = FindText(recorder, answer);
    ASSERT_NE(button, nullptr);
    driver.Click(static_cast<int>(button->x) + 4, static_cast<int>(button->y) + 4);
    EXPECT_TRUE(app.replacePromptPath.empty());
  }
  EXPECT_EQ(ReadAll(written).rfind("(kicad_pcb ", 0), 0u);
  EXPECT_FALSE(fs::exists(folder + "/board"));
}

}  // namespace
