// The command line: which forms run, answer or are refused, and what a start with files
// loads or reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/images/image_slots.h"
#include "app/picture_load.h"
#include "app/sessions/session_actions.h"
#include "platform/input.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/test_pictures.h"

namespace {

using TAction = TCommandLine::TAction;

// Each row runs the parser once and compares the action, pictures and session. A name ending in
// .tessarine, in either case, goes to the session, and other words are pictures, at most two. With
// --align the session field holds the --save target instead, so a session given as input is listed
// among the pictures. The three trace exports may be combined with one another, each given once,
// but not with --export or --align.
TEST(CommandLine, FormsAndWhatTheyMean) {
  const struct {
    std::vector<std::string> arguments;
    TAction action;
    std::vector<std::string> pictures;
    std::string session;
  } cases[] = {
      {{}, TAction::Run, {}, ""},
      {{"a.jpg"}, TAction::Run, {"a.jpg"}, ""},
      {{"a.jpg", "b.png"}, TAction::Run, {"a.jpg", "b.png"}, ""},
      {{"work/board.tessarine"}, TAction::Run, {}, "work/board.tessarine"},
      {{"BOARD.TESSARINE"}, TAction::Run, {}, "BOARD.TESSARINE"},
      {{"--help"}, TAction::Help, {}, ""},
      {{"a.jpg", "-h"}, TAction::Help, {}, ""},
      {{"--version"}, TAction::Version, {}, ""},
      {{"--", "--help"}, TAction::Run, {"--help"}, ""},  // after "--" every word is a file
      {{"-"}, TAction::Run, {"-"}, ""},
      {{"--frobnicate"}, TAction::Misuse, {}, ""},
      {{"a.jpg", "b.jpg", "c.jpg"}, TAction::Misuse, {}, ""},
      {{"a.jpg", "board.tessarine"}, TAction::Misuse, {}, ""},
      {{"--align", "a.jpg", "b.jpg", "--save", "s.tessarine"}, TAction::Align, {"a.jpg", "b.jpg"}, "s.tessarine"},
      {{"--align", "rough.tessarine", "--save", "s.tessarine"}, TAction::Align, {"rough.tessarine"}, "s.tessarine"},
      {{"--align", "a.jpg", "--save", "s.tessarine"}, TAction::Misuse, {}, ""},
      {{"--align", "a.jpg", "b.jpg"}, TAction::Misuse, {}, ""},
      {{"a.jpg", "b.jpg", "--save", "s.tessarine"}, TAction::Misuse, {}, ""},
      {{"board.tessarine", "--export", "blend.png"}, TAction::Export, {}, "board.tessarine"},
      {{"--export", "blend.png", "renamed"}, TAction::Export, {}, "renamed"},  // read as a session, whatever its name
      {{"board.tessarine", "--export"}, TAction::Misuse, {}, ""},
      {{"a.tessarine", "b.tessarine", "--export", "blend.png"}, TAction::Misuse, {}, ""},
      {{"--align", "a.jpg", "b.jpg", "--save", "s.tessarine", "--export", "blend.png"}, TAction::Misuse, {}, ""},
      // As in the window, a session's name without an extension gets one.
      {{"--align", "a.jpg", "b.jpg", "--save", "work/s"}, TAction::Align, {"a.jpg", "b.jpg"}, "work/s.tessarine"},
      {{"--align", "a.jpg", "b.jpg", "--save", "s.json"}, TAction::Align, {"a.jpg", "b.jpg"}, "s.json"},
      // One output a run: a second one is not taken in silence.
      {{"--align", "a.jpg", "b.jpg", "--save", "s.tessarine", "--save", "t.tessarine"}, TAction::Misuse, {}, ""},
      {{"board.tessarine", "--export", "a.png", "--export", "b.png"}, TAction::Misuse, {}, ""},
      {{"board.tessarine", "--export-board", "b.kicad_pcb"}, TAction::ExportTraces, {}, "board.tessarine"},
      {{"--export-nets", "n.csv", "board.tessarine", "--export-svg", "t.svg"}, TAction::ExportTraces, {},
       "board.tessarine"},
      {{"board.tessarine", "--export-svg"}, TAction::Misuse, {}, ""},
      {{"a.tessarine", "b.tessarine", "--export-nets", "n.csv"}, TAction::Misuse, {}, ""},
      {{"board.tessarine", "--export", "blend.png", "--export-board", "b.kicad_pcb"}, TAction::Misuse, {}, ""},
      {{"--align", "a.jpg", "b.jpg", "--save", "s.tessarine", "--export-svg", "t.svg"}, TAction::Misuse, {}, ""},
      {{"board.tessarine", "--export-svg", "a.svg", "--export-svg", "b.svg"}, TAction::Misuse, {}, ""},
  };
  for (const auto& c : cases) {
    const TCommandLine parsed = ParseCommandLine(c.arguments);
    // Calling front() on an empty list is undefined, so the row without arguments gets a label of
    // its own.
    const std::string label = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(parsed.action, c.action) << label;
    EXPECT_EQ(parsed.pictures, c.pictures) << label;
    EXPECT_EQ(parsed.session, c.session) << label;
    // A message is present exactly when the action is Misuse, so a refusal always has something to
    // print and an accepted line has nothing.
    EXPECT_EQ(parsed.misuse.empty(), c.action != TAction::Misuse) << label;
  }
  EXPECT_EQ(ParseCommandLine({"-x"}).misuse, "unknown option -x");
  EXPECT_EQ(ParseCommandLine({"board.tessarine", "--export", "out/blend.png"}).exportPath, "out/blend.png");
  // Three outputs in one run, each of which has to reach its own path field.
  const TCommandLine traces =
      ParseCommandLine({"b.tessarine", "--export-board", "x.kicad_pcb", "--export-svg", "x.svg", "--export-nets", "x.csv"});
  EXPECT_EQ(traces.boardPath, "x.kicad_pcb");
  EXPECT_EQ(traces.svgPath, "x.svg");
  EXPECT_EQ(traces.netsPath, "x.csv");
  EXPECT_NE(HelpText().find("Usage: tessarine"), std::string::npos);
  EXPECT_EQ(VersionText(), "Tessarine 0.1 Quillon");
}

// Gives each test its own temporary folder with one small picture in it. Tests pass paths through
// ParseCommandLine to ApplyCommandLine, as a real start would, and then read the global app state
// for what was loaded or reported.
class CommandLineStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder();
    picture = folder + "/top.bmp";
    // The value grows by 12 a column, from 0 to 19 * 12 = 228, so it still fits in one byte.
    WriteTestBmp(picture, 20, 10, [](int x, int) { return static_cast<uint32_t>(x * 12); });
  }
  // Removes the folder with everything that the test saved or linked in it.
  void TearDown() override { std::filesystem::remove_all(folder); }

  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
  std::string folder, picture;
};

TEST_F(CommandLineStartTest, PicturesLoadIntoTheSlotsAndBadOnesAreNamed) {
  const std::string missing = folder + "/gone.jpg";
  // One bad path does not hold back the good one: slot A loads, B stays empty, and only the
  // missing file is reported.
  ApplyCommandLine(ParseCommandLine({picture, missing}));
  EXPECT_NE(app.images[0], nullptr);
  EXPECT_EQ(app.images[1], nullptr);
  EXPECT_EQ(app.imagePaths[0], picture);
  EXPECT_EQ(app.fileError, std::vector<std::string>{"There is no file " + missing});
  // The count is taken after loading, so the single grab expected below belongs to the frame.
  const int grabs = recorder.grabCount;
  driver.Frame(0, 0, false);
  EXPECT_EQ(recorder.grabCount, grabs + 1);  // slot A's canvas, before the frame draws
  EXPECT_NE(app.canvasGrabs[0], nullptr);
}

// Pictures that take long load while the window draws; Escape stops them, and then
// nothing is loaded and nothing reported.
TEST_F(CommandLineStartTest, LongLoadsArePlacedWhenDoneOrStoppedByEscape) {
  const std::string missing = folder + "/gone.jpg";
  // With no patience at all, even this tiny picture counts as a long load, so ApplyCommandLine
  // returns while it is still running.
  app.loadPatienceMs = 0;
  ApplyCommandLine(ParseCommandLine({picture, missing}));
  // If the load had already finished, the checks on drawing while loading would prove nothing, so
  // the test stops here.
  ASSERT_TRUE(PictureLoadRunning());
  EXPECT_EQ(app.images[0], nullptr);
  // Runs frames until the load ends. The picture, its grab and the error for the other path are
  // all in place only after that.
  driver.FramesWhileLoading();
  EXPECT_NE(app.images[0], nullptr);
  EXPECT_NE(app.canvasGrabs[0], nullptr);
  EXPECT_EQ(app.fileError, std::vector<std::string>{"There is no file " + missing});

  // Clears the picture and error of the first half, so that the empty results below come from
  // stopping the load.
  RestartApplication();
  app.loadPatienceMs = 0;
  ApplyCommandLine(ParseCommandLine({picture, missing}));
  // Key 27 is Escape. It is queued before the first loading frame, so it is waiting when that
  // frame reads its input.
  FeedKeyPress(27);
  driver.FramesWhileLoading();
  EXPECT_EQ(app.images[0], nullptr);
  EXPECT_TRUE(app.imagePaths[0].empty());
  // Even the missing file goes unreported, because a stopped load drops its errors along with its
  // pictures.
  EXPECT_TRUE(app.fileError.empty());
}

TEST_F(CommandLineStartTest, AFolderGivenAsAPictureIsCalledAFolder) {
  ApplyCommandLine(ParseCommandLine({folder}));
  EXPECT_EQ(app.images[0], nullptr);
  // The path exists, so the message names the real trouble instead of saying that there is no such
  // file.
  EXPECT_EQ(app.fileError, std::vector<std::string>{folder + " is a folder, not a picture"});
}

TEST_F(CommandLineStartTest, ARelativePictureIsTakenFromTheWorkingDirectory) {
  // The working directory belongs to the whole process, so it is remembered here and put back
  // straight after the call. Other tests then do not inherit it, and TearDown does not remove the
  // folder the process stands in.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  ApplyCommandLine(ParseCommandLine({"./top.bmp"}));
  std::filesystem::current_path(previous);
  // The stored path is absolute and has lost its "./", so it still finds the picture once the
  // working directory has changed.
  EXPECT_EQ(app.imagePaths[0], picture);
}

TEST_F(CommandLineStartTest, ASessionOpensAndAFileThatIsNotOneIsReported) {
  // Asserted, as is the save below, because without a session on disk the rest of the test has
  // nothing to open.
  ASSERT_TRUE(LoadSlotPicture(0, picture));
  const std::string session = folder + "/board.tessarine";
  ASSERT_TRUE(SaveSessionTo(session));
  // Starts from an empty state, so the picture found in slot A afterwards can only come from the
  // session.
  RestartApplication();
  ApplyCommandLine(ParseCommandLine({session}));
  EXPECT_EQ(app.sessionPath, session);
  EXPECT_NE(app.images[0], nullptr);

  const std::string notASession = folder + "/notes.tessarine";
  // The unnamed stream closes at the end of this statement, so the text is in the file before it
  // is opened as a session.
  std::ofstream(notASession) << "hello";
  RestartApplication();
  ApplyCommandLine(ParseCommandLine({notASession}));
  // Checks the size before indexing. Two lines are reported, and the first names the file.
  ASSERT_EQ(app.fileError.size(), 2u);
  EXPECT_EQ(app.fileError[0], "Could not open the session " + notASession);
}

// What the command line may write: never one of the files it reads, under any name, and
// only where a file can be made; each refusal says why.
TEST_F(CommandLineStartTest, AnOutputThatIsAnInputOrCannotBeWrittenIsRefused) {
  const std::string session = folder + "/board.tessarine";
  std::ofstream(session) << "{}";
  std::filesystem::create_directory(folder + "/sub");
  // Another name for the picture. Comparing path text alone would not notice that writing here
  // would overwrite an input.
  std::filesystem::create_symlink(picture, folder + "/link.bmp");
  const std::vector<std::string> inputs = {picture, session};
  // An empty problem means that the output is accepted. Otherwise the text is the start of the
  // expected message, which lets most rows leave out the details.
  const struct {
    std::string output, problem;
  } cases[] = {
      {folder + "/new.tessarine", ""},
      {folder + "/top.bmp", "will not write " + folder + "/top.bmp: it is one of the files this run reads (" +
                                picture + ")"},
      {folder + "/sub/../top.bmp", "will not write"},
      {folder + "/link.bmp", "will not write"},
      {session, "will not write"},
      {folder + "/sub", folder + "/sub is a folder"},
      {folder + "/gone/out.png", "there is no folder " + folder + "/gone"},
  };
  for (const auto& c : cases) {
    const std::string problem = OutputProblem(c.output, inputs);
    // Handled apart because each string starts with the empty one, so the prefix test below would
    // accept any message.
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "") << c.output;
    } else {
      // Searching backwards from position 0 can match only at the very start, so a result of 0
      // means that the message begins with the expected text.
      EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.output << ": " << problem;
    }
  }
  // The check leaves nothing behind in the folder it tried.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  // The four are top.bmp, board.tessarine, sub and link.bmp. A new.tessarine left over from the
  // check would make five.
  EXPECT_EQ(entries, 4u);
}

}  // namespace
