// Sessions on the recording backend: the format both ways, every class of broken file
// with its reason, the atomic replace, finding moved pictures, and "Save changes?".
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/picture_load.h"
#include "app/images/image_slots.h"
#include "app/sessions/session.h"
#include "app/sessions/session_actions.h"
#include "gui/gui.h"
#include "platform/atomic_file.h"
#include "platform/input.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/gui_fixture.h"
#include "support/test_pictures.h"

namespace fs = std::filesystem;

namespace {

// Every file of the folder, by name.
std::vector<std::string> FolderListing(const std::string& folder) {
  // A directory iterator gives its entries in no fixed order, so the names are sorted before two
  // listings can be compared.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One session for the format tests. The broken-file cases search for its values as text, such as
// 0.375 after "mix" or 1.5 as the first corner, so a value changed here must be changed in those
// searches too.
TSession SampleSession() {
  TSession session;
  session.slots[0] = {"/photos/top.jpg", "photos/top.jpg", 1, 0, 1, {1.5f, 2.25f, 1000, 3, 998.125f, 700, 4, 701}};
  // This slot names no picture and yet has a flip and corners of its own, so the round trip also
  // covers the settings of an empty slot.
  session.slots[1] = {"", "", 0, 1, 0, {270, 250, 724, 250, 724, 568, 270, 568}};
  session.marks = {{12.5f, 200.75f, 255, 0, 0}, {1e-3f, 748, 1, 2, 3}};
  // An index, not an opacity: the file holds the opacity itself, and index 2 is written as
  // "markOpacity": 0.5.
  session.markAlphaIndex = 2;
  session.blendAmount = 0.375f;
  session.zoomStep = 5;
  // More digits than a float can hold, so a pan narrowed to float on its way through the text
  // would not compare equal.
  session.panX = 12.345678901234;
  session.panY = 0.5;
  session.perspective = 1;
  session.difference = 1;
  return session;
}

// Goes from struct to text and back to struct, then compares the whole session. The two searches
// in between pin the header by which the reader knows the format and its version.
TEST(SessionFormat, TextRoundTripKeepsEveryFieldExactly) {
  std::string error;
  const std::optional<std::string> text = WriteSessionText(SampleSession(), error);
  ASSERT_TRUE(text) << error;
  EXPECT_NE(text->find("\"format\": \"tessarine-session\""), std::string::npos);
  EXPECT_NE(text->find("\"version\": 1"), std::string::npos);
  const std::optional<TSession> read = ReadSessionText(*text, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(*read, SampleSession());
}

TEST(SessionFormat, LensTermsGoWithTheirPictureAndASessionWithoutThemStaysAsItWas) {
  std::string error;
  // With no lens terms set the key is left out altogether, rather than written with zeros.
  const std::string plain = *WriteSessionText(SampleSession(), error);
  EXPECT_EQ(plain.find("\"lens\""), std::string::npos);
  // One pair has k1 alone and the other has both terms. They are set on slot 1, and slot 0 must
  // come back with none, which shows that the terms stay with their own picture.
  for (const TLensTerms& terms : {TLensTerms{-0.031, 0}, TLensTerms{0.028, -0.0041}}) {
    TSession lensed = SampleSession();
    lensed.slots[1].lens = terms;
    const std::optional<TSession> read = ReadSessionText(*WriteSessionText(lensed, error), error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, lensed);
    EXPECT_TRUE(read->slots[0].lens.IsNone());
  }
  // Written by hand with k1 alone, k2 is none; a term that folds the photo is refused.
  TSession lensed = SampleSession();
  lensed.slots[0].lens = {0.02, 0};
  std::string text = *WriteSessionText(lensed, error);
  // The search starts at the comma that follows k1, so erasing the match leaves k1 as the last
  // member of its object and the text is still valid JSON.
  const size_t k2 = text.find(",\n        \"k2\": 0.0");
  ASSERT_NE(k2, std::string::npos) << text;
  text.erase(k2, std::string(",\n        \"k2\": 0.0").size());
  const std::optional<TSession> read = ReadSessionText(text, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->slots[0].lens, (TLensTerms{0.02, 0}));
  // Looked up after the erase above, which has changed the text. The reason then has to name the
  // field by its full path, down to the picture's index.
  const size_t k1 = text.find("\"k1\": 0.02");
  EXPECT_FALSE(ReadSessionText(text.replace(k1, 11, "\"k1\": 3"), error));
  EXPECT_EQ(error, "\"pictures[0].lens.k1\" is out of range");
}

// A float widened to double shows its rounding: 0.37f is about 0.3700000048. The text must hold
// the short form 0.37, and reading that must still give back the same float.
TEST(SessionFormat, NumbersAreWrittenAsSetAndReadAsWrittenElsewhere) {
  TSession session = SampleSession();
  session.blendAmount = 0.37f;
  session.slots[0].corners[0] = 123.45f;
  session.marks[0].x = 0.1f;
  std::string error;
  const std::string text = *WriteSessionText(session, error);
  for (const char* written : {"\"mix\": 0.37,", "123.45,", "\"x\": 0.1,"}) {
    EXPECT_NE(text.find(written), std::string::npos) << written << " in\n" << text;
  }
  EXPECT_EQ(*ReadSessionText(text, error), session);

  // What other programs and hand edits write: whole numbers with a zero fraction, and
  // Windows' separators in a relative path.
  const struct {
    // Each pair is another spelling of the same value, so the edited text must read back equal to
    // the unedited session. 5e0 is 5, and the doubled backslash in the JSON is one backslash in
    // the path, which is read as a slash.
    std::string from, to;
  } edits[] = {
      {"\"version\": 1", "\"version\": 1.0"},
      {"\"quarterTurns\": 1", "\"quarterTurns\": 1.0"},
      {"\"zoomStep\": 5", "\"zoomStep\": 5e0"},
      {"\"relativePath\": \"photos/top.jpg\"", "\"relativePath\": \"photos\\\\top.jpg\""},
  };
  for (const auto& edit : edits) {
    std::string edited = text;
    const size_t at = edited.find(edit.from);
    ASSERT_NE(at, std::string::npos) << edit.from;
    edited.replace(at, edit.from.size(), edit.to);
    const std::optional<TSession> read = ReadSessionText(edited, error);
    ASSERT_TRUE(read) << edit.to << ": " << error;
    EXPECT_EQ(*read, session) << edit.to;
  }
  std::string fraction = text;
  // The 13 characters replaced are exactly "zoomStep": 5 with its quotes. A whole number may be
  // spelled with a zero fraction, but 5.5 has to be refused and not rounded.
  fraction.replace(fraction.find("\"zoomStep\": 5"), 13, "\"zoomStep\": 5.5");
  EXPECT_FALSE(ReadSessionText(fraction, error));
  EXPECT_EQ(error, "\"view.zoomStep\" should be a whole number");
}

// A valid file with one edit; `from` must occur in it.
std::string Edited(const std::string& from, const std::string& to) {
  std::string error;
  std::string text = *WriteSessionText(SampleSession(), error);
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // If the text was not found it is returned unedited, because replace() throws when given npos.
  // The failure has been recorded by then; ASSERT cannot be used here, as it needs a function that
  // returns void.
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::string MillionMarks() {
  // Each entry ends in a comma, and the last comma is then overwritten with the closing bracket.
  std::string marks = "[";
  for (int i = 0; i < 1000000; ++i) marks += "{\"x\":1,\"y\":2,\"colour\":[255,0,0]},";
  marks.back() = ']';
  // The sample's own marks array is kept but renamed "unused", so the text stays valid JSON with a
  // single "marks" key and the number of entries is what gets it refused.
  return Edited("\"marks\": [", "\"marks\": " + marks + ", \"unused\": [");
}

TEST(SessionFormat, EveryKindOfBrokenFileGivesItsReason) {
  std::string error;
  const std::string valid = *WriteSessionText(SampleSession(), error);
  // The edited cases start from the valid sample and change one place, so the reason given can be
  // traced to that edit. The nested case opens 100000 brackets and closes none of them, so the
  // depth has to be noticed before the missing ends.
  const struct {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"empty", "", "it is empty"},
      {"not JSON", "\x89PNG\r\n", "it is not a Tessarine session (not JSON at byte 1)"},
      {"cut short", valid.substr(0, valid.size() / 2), "it is cut short"},
      {"other JSON", "[1, 2, 3]", "it is not a Tessarine session"},
      {"other format", Edited("tessarine-session", "drawing"), "it is not a Tessarine session"},
      {"newer version", Edited("\"version\": 1", "\"version\": 7"),
       "it was written by a newer Tessarine (format version 7; this one reads version 1)"},
      {"wrong type", Edited("\"flipX\": true", "\"flipX\": 1"), "\"pictures[0].flipX\" should be true or false"},
      {"text for a number", Edited("\"mix\": 0.375", "\"mix\": \"0.375\""), "\"mix\" should be a number"},
      {"missing field", Edited("\"quarterTurns\": 1,", ""), "\"pictures[0].quarterTurns\" is missing"},
      {"NaN", Edited("\"mix\": 0.375", "\"mix\": NaN"), "it is not a Tessarine session (not JSON at byte"},
      {"number beyond double", Edited("\"mix\": 0.375", "\"mix\": 1e400"), "it holds a number too large to read"},
      {"huge coordinate", Edited("[\n          1.5,", "[\n          1e300,"),
       "\"pictures[0].corners[0][0]\" is out of range"},
      {"mix above 1", Edited("\"mix\": 0.375", "\"mix\": 1.5"), "\"mix\" is out of range"},
      {"odd opacity", Edited("\"markOpacity\": 0.5", "\"markOpacity\": 0.6"),
       "\"markOpacity\" should be 1, 0.75, 0.5 or 0.25"},
      {"quarter turns", Edited("\"quarterTurns\": 1", "\"quarterTurns\": 3"),
       "\"pictures[0].quarterTurns\" is out of range (0 to 1)"},
      {"colour channel", Edited("\"colour\": [\n        255", "\"colour\": [\n        256"),
       "\"marks[0].colour[0]\" is out of range (0 to 255)"},
      {"three pictures", Edited("\"pictures\": [", "\"pictures\": [{}, "), "\"pictures\" should hold 2 entries"},
      {"a million marks", MillionMarks(), "\"marks\" holds more than 100000 entries"},
      {"deep nesting", Edited("\"view\": {", "\"deep\": " + std::string(100000, '[') + ", \"view\": {"),
       "its values are nested too deeply"},
  };
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_FALSE(ReadSessionText(c.text, reason)) << c.what;
    // rfind with position 0 matches at the start only, so a case may give just the beginning of
    // its reason. The NaN case stops before the byte number, for example.
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.what << ": " << reason;
  }
}

// Gives each test a temporary folder with two pictures in a "project" subfolder, and the path of a
// session beside them that is not written yet. The subfolder lets a test move the project, or the
// session alone, within the temporary folder.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder();
    fs::create_directory(folder + "/project");
    pictureA = folder + "/project/top.bmp";
    pictureB = folder + "/project/bottom.bmp";
    // The pictures differ in size, 40 x 30 and 30 x 40, and in colours, so one slot's picture
    // cannot pass for the other's.
    WriteTestBmp(pictureA, 40, 30, [](int x, int y) { return static_cast<uint32_t>(x * 6) << 16 | y * 8; });
    WriteTestBmp(pictureB, 30, 40, [](int x, int y) { return static_cast<uint32_t>(y * 6) << 8 | x * 8; });
    sessionFile = folder + "/project/board.tessarine";
  }
  void TearDown() override { fs::remove_all(folder); }

  // Both pictures with every setting away from its default.
  void MakeWork() {
    // The ASSERTs below leave this helper only, not the test that called it: after a failed load
    // the test goes on with the work half made.
    driver.Frame(0, 0, false);
    ASSERT_TRUE(LoadSlotPicture(0, pictureA));
    ASSERT_TRUE(LoadSlotPicture(1, pictureB));
    // The flips and turns differ between the slots, so values swapped between the two pictures
    // would show in a comparison.
    app.flipX = {1, 0};
    app.flipY = {0, 1};
    app.rotationIndex = {1, 0};
    app.corners[0] = {20.5f, 190, 1000, 185.25f, 990, 750, 15, 740};
    // The first mark takes its colour from the palette and the second has a colour of its own.
    // Reopening must bring back both kinds.
    app.marks.push_back(std::make_shared<tDrawMark>(300.5f, 400.25f, app.markColors[3]));
    app.marks.push_back(std::make_shared<tDrawMark>(12, 748, 9, 8, 7));
    app.markAlphaIndex = 3;
    app.blendAmount = 0.625f;
    app.blendView.ZoomAbout({100, 100}, 6, CanvasWidth(), CanvasHeight());
    app.perspective = 1;
    app.difference = 1;
  }

  // Declared before the driver, which is given its address: members are built in this order and
  // destroyed in reverse, so the recorder outlives the driver.
  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
  std::string folder, pictureA, pictureB, sessionFile;
};

TEST_F(SessionTest, SaveThenOpenInAFreshStateRestoresEveryField) {
  MakeWork();
  ASSERT_TRUE(SaveSessionTo(sessionFile));
  EXPECT_EQ(gui.toastText, "Saved " + sessionFile);
  // Captured from the running state, not read from the file. The path is passed because the
  // pictures' relative paths are worked out from the session's folder.
  const TSession saved = CaptureSession(sessionFile);
  EXPECT_EQ(saved.slots[0].path, pictureA);
  EXPECT_EQ(saved.slots[0].relativePath, "top.bmp");

  // Drops the state in memory, so what the checks below find can only have come from the file.
  RestartApplication();
  // Moved off tab 0 first; otherwise the check that opening goes to tab 0 would pass without
  // opening having done anything.
  app.activeTab = kBlendTab;
  ASSERT_TRUE(OpenSessionFile(sessionFile));
  EXPECT_EQ(CaptureSession(sessionFile), saved);
  EXPECT_TRUE(app.fileError.empty());
  ASSERT_NE(app.images[0], nullptr);
  ASSERT_NE(app.images[1], nullptr);
  EXPECT_EQ(app.fullPictures[1]->Base().width, 30);
  EXPECT_EQ(app.marks.front()->col, app.markColors[3]);  // the palette's own colour again
  EXPECT_EQ(app.activeTab, 0);  // the next visit to Blend rectifies anew
  EXPECT_FALSE(HasUnsavedChanges());

  // The first frame grabs both canvases, each picture alone, before drawing anything.
  const int grabsBefore = recorder.grabCount;
  driver.Frame(0, 0, false);
  EXPECT_EQ(recorder.grabCount, grabsBefore + 2);
  ASSERT_NE(app.canvasGrabs[1], nullptr);
  EXPECT_EQ(app.canvasGrabs[1]->width, 1004);
}

TEST_F(SessionTest, PicturesMovedWithTheSessionAreFoundBesideIt) {
  MakeWork();
  ASSERT_TRUE(SaveSessionTo(sessionFile));
  // Renaming the folder makes the absolute paths in the file useless. The relative ones, such as
  // top.bmp, still lead to the pictures from the session's new place.
  fs::rename(folder + "/project", folder + "/moved");
  RestartApplication();
  ASSERT_TRUE(OpenSessionFile(folder + "/moved/board.tessarine"));
  EXPECT_TRUE(app.fileError.empty());
  EXPECT_EQ(app.imagePaths[0], folder + "/moved/top.bmp");
  EXPECT_EQ(app.imagePaths[1], folder + "/moved/bottom.bmp");
  EXPECT_NE(app.images[1], nullptr);
}

TEST_F(SessionTest, AMissingPictureLeavesItsSlotEmptyAndIsNamed) {
  MakeWork();
  ASSERT_TRUE(SaveSessionTo(sessionFile));
  fs::remove(pictureB);
  RestartApplication();
  // A missing picture does not fail the opening: it returns true, the marks and corners are
  // restored, and the loss is reported in fileError.
  ASSERT_TRUE(OpenSessionFile(sessionFile));
  EXPECT_NE(app.images[0], nullptr);
  EXPECT_EQ(app.images[1], nullptr);
  EXPECT_EQ(app.marks.size(), 2u);
  EXPECT_EQ(app.corners[0][2], 1000.0f);
  // A heading and one line for the picture. The place beside the session is here the same path as
  // the absolute one, so it gets no line of its own, as it does when the session has moved.
  ASSERT_EQ(app.fileError.size(), 2u);
  EXPECT_EQ(app.fileError[1], "Image B: missing " + pictureB);
  driver.Frame(0, 0, false);
  EXPECT_NE(FindText(recorder, "Image B: missing " + pictureB), nullptr);
  EXPECT_NE(FindText(recorder, "Error"), nullptr);
}

TEST_F(SessionTest, TheSessionNamesThePictureLoadedWhateverThePathFieldShows) {
  MakeWork();
  ASSERT_TRUE(SaveSessionTo(sessionFile));
  app.imagePaths[0] += "zxc?+";  // typed into the field under "Load Image A"
  EXPECT_FALSE(HasUnsavedChanges());  // nothing was loaded
  ASSERT_TRUE(SaveSessionTo(sessionFile));
  EXPECT_EQ(CaptureSession(sessionFile).slots[0].path, pictureA);
  EXPECT_EQ(ReadAll(sessionFile).find("zxc"), std::string::npos);
  RestartApplication();
  ASSERT_TRUE(OpenSessionFile(sessionFile));
  EXPECT_TRUE(app.fileError.empty());
  EXPECT_EQ(app.imagePaths[0], pictureA);

  // A failed load empties the slot, and the session names no picture there.
  ASSERT_FALSE(LoadSlotPicture(0, sessionFile));
  // The session file is no picture, so loading it fails. Slot 0 must then be saved as empty,
  // neither with the earlier picture's path nor with the one that failed.
  EXPECT_EQ(CaptureSession(sessionFile).slots[0].path, "");
}

TEST_F(SessionTest, AMissingPictureKeepsThePlacesItWasSavedWithAndNamesBoth) {
  MakeWork();
  ASSERT_TRUE(SaveSessionTo(sessionFile));
  // The session moves to another folder; picture B is away for now.
  fs::create_directory(folder + "/elsewhere");
  // Only the session moves. Picture A stays in the project folder and is found by its absolute
  // path, while B is in neither of the places the session knows.
  const std::string moved = folder + "/elsewhere/board.tessarine";
  fs::rename(sessionFile, moved);
  fs::rename(pictureB, folder + "/away.bmp");
  RestartApplication();
  ASSERT_TRUE(OpenSessionFile(moved));
  EXPECT_EQ(app.images[1], nullptr);
  EXPECT_EQ(app.fileError, (std::vector<std::string>{"Opened board.tessarine, but without every picture:",
                                                     "Image B: missing " + pictureB,
                                                     "  nor beside the session at " + folder + "/elsewhere/bottom.bmp"}));
  // Saving while B is missing must write its two places back unchanged. A relative path worked out
  // anew from this folder would be ../project/bottom.bmp, and B would not be found when it turns
  // up beside the session below.
  ASSERT_TRUE(SaveSessionTo(moved));
  const TSession saved = CaptureSession(moved);
  EXPECT_EQ(saved.slots[1].path, pictureB);
  EXPECT_EQ(saved.slots[1].relativePath, "bottom.bmp");  // not "../project/bottom.bmp"
  EXPECT_EQ(saved.slots[0].relativePath, "../project/top.bmp");  // a picture that is there

  // Put back beside the session, it is found there.
  fs::rename(folder + "/away.bmp", folder + "/elsewhere/bottom.bmp");
  RestartApplication();
  ASSERT_TRUE(OpenSessionFile(moved));
  EXPECT_TRUE(app.fileError.empty());
  EXPECT_NE(app.images[1], nullptr);
}

TEST_F(SessionTest, ASessionIsASessionWhateverItsName) {
  MakeWork();
  // Choosing a file in a dialog prints to standard output, which is captured here to keep it out
  // of the test's own output.
  testing::internal::CaptureStdout();
  const std::string bare = folder + "/project/myboard";
  driver.QueueSaveAnswer(bare);
  SaveSessionAs();
  EXPECT_FALSE(fs::exists(bare));
  EXPECT_EQ(app.sessionPath, bare + ".tessarine");
  // A name that has an extension already is left alone, even when it is not the session's.
  EXPECT_EQ(WithSessionExtension(folder + "/board.v2"), folder + "/board.v2");

  // Saved as "myboard" again, the file the extension names is asked about first: the
  // file dialog only asked about "myboard".
  const std::string before = ReadAll(bare + ".tessarine");
  // Changes the work, so the file's text will differ from `before` once it has really been
  // replaced.
  app.blendAmount = 0.25f;
  // Cancel has to come first. The check before the second answer then also proves that Cancel
  // wrote nothing, and the file changes only after Replace.
  for (const char* answer : {"Cancel", "Replace"}) {
    driver.QueueSaveAnswer(bare);
    SaveSessionAs();
    EXPECT_EQ(ReadAll(bare + ".tessarine"), before) << "nothing written before the answer";
    driver.Frame(0, 0, false);
    const TDrawCall* button = FindText(recorder, answer);
    ASSERT_NE(button, nullptr) << answer;
    EXPECT_NE(FindText(recorder, "myboard.tessarine already exists."), nullptr);
    // The recorded position is the top left of the button's label; four pixels in from there lies
    // on the button.
    driver.Click(static_cast<int>(button->x) + 4, static_cast<int>(button->y) + 4);
    EXPECT_TRUE(app.replacePromptPath.empty()) << answer;
  }
  testing::internal::GetCapturedStdout();
  std::string error;
  EXPECT_NE(ReadAll(bare + ".tessarine"), before);
  EXPECT_EQ(ReadSessionText(ReadAll(bare + ".tessarine"), error)->blendAmount, 0.25f);

  // Known by its content: from the command line and dropped on the window.
  fs::rename(bare + ".tessarine", bare);
  EXPECT_TRUE(IsSessionFile(bare));
  EXPECT_FALSE(IsSessionFile(pictureA));
  // A folder has to be answered with false as well, since a path given to the program may name
  // one.
  EXPECT_FALSE(IsSessionFile(folder + "/project"));
  RestartApplication();
  const TCommandLine commandLine = ParseCommandLine({bare});
  EXPECT_EQ(commandLine.session, bare);
  ApplyCommandLine(commandLine);
  EXPECT_EQ(app.sessionPath, bare);
  EXPECT_NE(app.images[1], nullptr);
  RestartApplication();
  FeedDroppedFile(bare);
  driver.Frame(0, 0, false);
  EXPECT_EQ(app.sessionPath, bare);
}

// Every load counts as long here, so none is waited for: the window goes on drawing under
// the "Loading" dialog, and a stopped open leaves the work on screen as it was.
TEST_F(SessionTest, ALongOpenShowsItsProgressAndEscapeKeepsTheWorkOnScreen) {
  MakeWork();
  ASSERT_TRUE(SaveSessionTo(sessionFile));
  const TSession saved = CaptureSession(sessionFile);
  RestartApplication();
  driver.Frame(0, 0, false);
  // Work unlike the saved session, with picture B in slot 0, so a stopped open that had changed
  // anything would show.
  ASSERT_TRUE(LoadSlotPicture(0, pictureB));
  const TSession before = CaptureSession(sessionFile);
  // Kept to compare identity: the slot must still hold this same object, not an equal picture read
  // again.
  const std::shared_ptr<TMipPyramid> kept = app.fullPictures[0];
  app.loadPatienceMs = 0;

  // Ctrl+O opens within the frame, after the frame's finished loads were placed: the
  // dialog shows in that same frame, whatever the load's speed.
  auto openWithKeys = [&] {
    // The answer is queued before the key is fed, because the file dialog is asked within the
    // frame that handles Ctrl+O.
    driver.QueueDialogAnswer(sessionFile);
    testing::internal::CaptureStdout();
    FeedKeyPress('O', kModCtrl);
    driver.Frame(0, 0, false);
    testing::internal::GetCapturedStdout();
  };
  openWithKeys();
  ASSERT_TRUE(PictureLoadRunning());
  EXPECT_NE(FindText(recorder, "Loading"), nullptr);
  EXPECT_NE(FindText(recorder, "board.tessarine"), nullptr);
  EXPECT_NE(FindText(recorder, "Load Image A"), nullptr) << "the tab goes on drawing";
  // Escape is only queued here. The frames that follow take it in and run until the load has
  // ended.
  FeedKeyPress(27);
  driver.FramesWhileLoading();
  EXPECT_EQ(CaptureSession(sessionFile), before);
  EXPECT_EQ(app.fullPictures[0], kept);
  EXPECT_TRUE(app.sessionPath.empty());
  driver.Frame(0, 0, false);
  EXPECT_EQ(FindText(recorder, "Loading"), nullptr);

  // The same open once more, this time left to finish, shows that the stopped one left nothing
  // behind that blocks the next.
  openWithKeys();
  driver.FramesWhileLoading();
  EXPECT_EQ(CaptureSession(sessionFile), saved);
  EXPECT_EQ(app.sessionPath, sessionFile);
  EXPECT_FALSE(HasUnsavedChanges());
  EXPECT_EQ(gui.toastText, "Opened " + sessionFile);
  ASSERT_NE(app.canvasGrabs[1], nullptr);
}

// Opening a session again takes the pictures on screen as they are (a scan takes seconds
// to read), unless their files have changed since they were read; so does loading the
// same file into a slot.
TEST_F(SessionTest, ReopeningTakesUnchangedPicturesAgainAndReadsChangedOnes) {
  MakeWork();
  ASSERT_TRUE(SaveSessionTo(sessionFile));
  // These pointers are compared by address. Holding them also keeps the old pictures alive, so a
  // picture read anew cannot happen to get the same address.
  const std::shared_ptr<TMipPyramid> a = app.fullPictures[0], b = app.fullPictures[1];
  ASSERT_TRUE(OpenSessionFile(sessionFile));
  driver.FramesWhileLoading();
  EXPECT_EQ(app.fullPictures[0], a);
  EXPECT_EQ(app.fullPictures[1], b);

  // The same size, other pixels; the time moved on in case the file system's clock
  // is too coarse to tell the write.
  WriteTestBmp(pictureB, 30, 40, [](int, int) { return 0x123456u; });
  fs::last_write_time(pictureB, fs::last_write_time(pictureB) + std::chrono::seconds(2));
  ASSERT_TRUE(OpenSessionFile(sessionFile));
  driver.FramesWhileLoading();
  EXPECT_EQ(app.fullPictures[0], a);
  ASSERT_NE(app.fullPictures[1], b);
  // The mask drops the top byte and compares the colour alone.
  EXPECT_EQ(app.fullPictures[1]->Base().ReadPixel(0, 0) & 0xFFFFFF, 0x123456u);

  testing::internal::CaptureStdout();
  driver.LoadIntoCurrentSlot(pictureA);
  driver.FramesWhileLoading();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(app.fullPictures[0], a);
}

// A file dropped while pictures load is taken once the load has ended, not lost.
TEST_F(SessionTest, FilesDroppedWhilePicturesLoadWaitForTheLoad) {
  MakeWork();
  ASSERT_TRUE(SaveSessionTo(sessionFile));
  RestartApplication();
  app.loadPatienceMs = 0;
  testing::internal::CaptureStdout();
  driver.LoadIntoCurrentSlot(pictureB);
  FeedDroppedFile(sessionFile);
  driver.FramesWhileLoading();
  testing::internal::GetCapturedStdout();
  // The load under way has ended with its own picture, and the dropped session is not opened yet.
  // The next frame takes the drop and starts a load of its own, hence the second wait.
  EXPECT_EQ(app.imagePaths[0], pictureB);
  EXPECT_TRUE(app.sessionPath.empty());
  driver.Frame(0, 0, false);
  driver.FramesWhileLoading();
  EXPECT_EQ(app.sessionPath, sessionFile);
  EXPECT_EQ(app.imagePaths[0], pictureA);
}

TEST_F(SessionTest, ABrokenFileLeavesTheCurrentWorkAndSaysWhy) {
  MakeWork();
  // The stream is a temporary, destroyed at the end of this statement, so the text is on file
  // before the session is opened.
  std::ofstream(sessionFile) << "{\"format\": \"tessarine-session\", \"version\": 1, \"pictures\": [";
  const TSession before = CaptureSession(sessionFile);
  EXPECT_FALSE(OpenSessionFile(sessionFile));
  EXPECT_EQ(CaptureSession(sessionFile), before);
  EXPECT_EQ(app.sessionPath, "");
  // The reader's reason, "it is cut short", is shown as a sentence of its own, with a capital and
  // a full stop.
  EXPECT_EQ(app.fileError, (std::vector<std::string>{"Could not open the session " + sessionFile, "It is cut short."}));
  driver.Frame(0, 0, false);
  EXPECT_NE(FindText(recorder, "It is cut short."), nullptr);
}

// Writes fail past `bytes` bytes, as on a full disk (EFBIG instead of ENOSPC).
class TFileSizeLimit {
 public:
  // The limit holds for the whole process, so an instance should live no longer than the write it
  // is meant to fail. Only the soft limit is lowered; the hard one stays, so the old value can be
  // set again.
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit return an
    // error, so this has to come before the limit is set.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    // The reverse of the constructor's order: the limit is lifted before the signal gets its old
    // handler back.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST_F(SessionTest, AFailedSaveKeepsThePreviousFileWhole) {
  MakeWork();
  ASSERT_TRUE(SaveSessionTo(sessionFile));
  const std::string previous = ReadAll(sessionFile);
  const auto listing = FolderListing(folder + "/project");
  // Gives the work an unsaved change, which must still count as unsaved after the save has failed.
  app.marks.clear();
  {
    // 64 bytes are far fewer than a session takes, so the write fails part way. The block ends the
    // limit before the checks below.
    const TFileSizeLimit fullDisk(64);
    EXPECT_FALSE(SaveSessionTo(sessionFile));
  }
  EXPECT_EQ(ReadAll(sessionFile), previous);
  EXPECT_EQ(FolderListing(folder + "/project"), listing);  // no temporary left behind
  ASSERT_EQ(app.fileError.size(), 2u);
  EXPECT_EQ(app.fileError[0], "Could not save the session to " + sessionFile);
  EXPECT_TRUE(HasUnsavedChanges());

  // A folder that does not exist: the reason is the system's.
  EXPECT_FALSE(SaveSessionTo(folder + "/nowhere/board.tessarine"));
  EXPECT_EQ(app.fileError[1], "No such file or directory.");
}

TEST(AtomicFile, AWriterThatGivesUpLeavesTheOldFile) {
  const std::string folder = MakeTempFolder();
  const std::string path = folder + "/file.txt";
  std::ofstream(path) << "old content";
  std::string error;
  // The writer puts out part of its text and then returns false. The old file must stay whole, the
  // writer's reason must reach the caller, and the folder must hold no second file.
  const bool written = WriteFileAtomically(
      path,
      [](std::FILE* stream, std::string& why) {
        std::fputs("half of the new", stream);
        why = "stopped";
        return false;
      },
      error);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "stopped");
  EXPECT_EQ(ReadAll(path), "old content");
  EXPECT_EQ(FolderListing(folder), std::vector<std::string>{"file.txt"});
  fs::remove_all(folder);
}

TEST_F(SessionTest, TheFirstSaveAsksWhereAndLaterOnesDoNot) {
  MakeWork();
  testing::internal::CaptureStdout();
  // An empty answer stands for a cancelled dialog: nothing is written, and the next save has to
  // ask again.
  driver.QueueSaveAnswer("");
  SaveSession();
  EXPECT_EQ(driver.saveDialogCalls, 1);
  EXPECT_EQ(driver.lastSaveInitialPath, CurrentDir() + "/board.tessarine");
  EXPECT_FALSE(fs::exists(sessionFile));
  driver.QueueSaveAnswer(sessionFile);
  SaveSession();
  SaveSession();
  // Three saves but two dialogs: the first was cancelled, the second named the file, and the third
  // wrote to that file without asking.
  EXPECT_EQ(driver.saveDialogCalls, 2);
  SaveSessionAs();  // always asks, proposing the session's own file
  EXPECT_EQ(driver.lastSaveInitialPath, sessionFile);
  // Each of the three dialogs printed one line: an empty one for the cancelled save, the chosen
  // path, and another empty one for the last dialog, which had no answer queued. The save that
  // asked nothing printed nothing.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n" + sessionFile + "\n\n");
  EXPECT_TRUE(fs::exists(sessionFile));
}

// "Save changes?" is a 390 x 130 modal: its three buttons share one row at y 391.
constexpr int kPromptRowY = 403;
// The buttons' centres lie 126 pixels apart. They are fixed numbers, so a change to the prompt's
// layout has to be followed here.
constexpr int kPromptSaveX = 386, kPromptDiscardX = 512, kPromptCancelX = 638;

// RequestClose either sets quitRequested at once or raises the prompt, whose buttons then decide.
// The test resets quitRequested by hand after each close, so one case does not pass on the
// strength of the last.
TEST_F(SessionTest, ClosingAsksOnlyAboutUnsavedChangesInASession) {
  MakeWork();
  RequestClose();  // never saved or opened: closes at once, as always
  EXPECT_TRUE(app.quitRequested);
  app.quitRequested = false;

  ASSERT_TRUE(SaveSessionTo(sessionFile));
  RequestClose();  // saved and unchanged
  EXPECT_TRUE(app.quitRequested);
  app.quitRequested = false;

  app.blendAmount = 0.25f;
  RequestClose();
  EXPECT_FALSE(app.quitRequested);
  driver.Frame(0, 0, false);
  EXPECT_NE(FindText(recorder, "Save changes?"), nullptr);
  EXPECT_NE(FindText(recorder, "board.tessarine has unsaved changes."), nullptr);

  driver.Click(kPromptCancelX, kPromptRowY);
  EXPECT_FALSE(app.quitRequested);
  EXPECT_EQ(app.unsavedPrompt, TUnsavedPrompt::None);

  RequestClose();
  driver.Click(kPromptDiscardX, kPromptRowY);
  EXPECT_TRUE(app.quitRequested);
  EXPECT_NE(ReadAll(sessionFile).find("\"mix\": 0.625"), std::string::npos);  // discarded, not written

  // Discard wrote nothing, so the work still has 0.25 against the file's 0.625. With the prompt's
  // state cleared, the same change can be asked about again and this time saved.
  app.quitRequested = false;
  app.unsavedPrompt = TUnsavedPrompt::None;
  RequestClose();
  driver.Click(kPromptSaveX, kPromptRowY);
  EXPECT_TRUE(app.quitRequested);
  EXPECT_NE(ReadAll(sessionFile).find("\"mix\": 0.25"), std::string::npos);

  app.blendAmount = 0.625f;  // back as saved first: no longer a change since the save
  app.quitRequested = false;
  // Opening reads 0.25 from the file over the 0.625 just set, so the work matches the file and
  // closing asks nothing.
  ASSERT_TRUE(OpenSessionFile(sessionFile));
  RequestClose();
  EXPECT_TRUE(app.quitRequested);
}

}  // namespace
