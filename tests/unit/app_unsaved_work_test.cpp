// Unsaved work in a session is never lost without asking: every way of opening another
// session asks "Save changes?" first, looking around is no change, and when the system
// ends the run (or every 30 seconds) the work goes to a hidden recovery file that the
// next open offers back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/images/image_slots.h"
#include "app/sessions/session_actions.h"
#include "platform/file_lock.h"
#include "platform/input.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/gui_fixture.h"
#include "support/test_pictures.h"

namespace fs = std::filesystem;

namespace {

bool Holds(const std::string& path, const std::string& part) { return ReadAll(path).find(part) != std::string::npos; }

class UnsavedWorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder();
    picture = folder + "/top.bmp";
    WriteTestBmp(picture, 40, 30, [](int x, int y) { return static_cast<uint32_t>(x * 6) << 16 | y * 8; });
    sessionFile = folder + "/board.tessarine";
    recoveryFile = folder + "/.board.tessarine.recovery";
    otherSession = folder + "/other.tessarine";
    // Another session to open: the mix at 1.
    driver.Frame(0, 0, false);
    app.blendAmount = 1;
    EXPECT_TRUE(SaveSessionTo(otherSession));
  }
  void TearDown() override { fs::remove_all(folder); }

  // A saved session (mix 0) with one change since: the mix at 0.25.
  void MakeUnsavedWork() {
    RestartApplication();
    driver.dialogAnswers.clear();
    driver.Frame(0, 0, false);
    ASSERT_TRUE(LoadSlotPicture(0, picture));
    ASSERT_TRUE(SaveSessionTo(sessionFile));
    app.blendAmount = 0.25f;
    ASSERT_TRUE(HasUnsavedChanges());
  }

  // Clicks the button labelled `label` drawn last in the last frame (a dialog's, when
  // the tab behind it has one of the same name).
  void ClickButton(const std::string& label) {
    const auto text = std::find_if(recorder.calls.rbegin(), recorder.calls.rend(),
                                   [&](const TDrawCall& call) { return call.op == TDrawOp::Text && call.text == label; });
    ASSERT_NE(text, recorder.calls.rend()) << label;
    driver.Click(static_cast<int>(text->x) + 4, static_cast<int>(text->y) + 4);
  }

  std::vector<std::string> Listing() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
  std::string folder, picture, sessionFile, recoveryFile, otherSession;
};

TEST_F(UnsavedWorkTest, EveryWayOfOpeningAsksFirstAndFollowsTheAnswer) {
  const struct {
    const char* way;
    std::function<void()> open;
  } ways[] = {
      {"Ctrl+O",
       [&] {
         driver.QueueDialogAnswer(otherSession);
         FeedKeyPress('O', kModCtrl);
         driver.Frame(0, 0, false);
       }},
      {"Open button",
       [&] {
         driver.QueueDialogAnswer(otherSession);
         ClickButton("Open");
       }},
      {"dropped session",
       [&] {
         FeedDroppedFile(otherSession);
         driver.Frame(0, 0, false);
       }},
      {"command line",
       [&] {
         ApplyCommandLine(ParseCommandLine({otherSession}));
         driver.Frame(0, 0, false);
       }},
  };
  testing::internal::CaptureStdout();
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    // Without unsaved work it opens at once, as before.
    RestartApplication();
    driver.Frame(0, 0, false);
    way.open();
    EXPECT_EQ(app.sessionPath, otherSession);
    EXPECT_EQ(FindText(recorder, "Save changes?"), nullptr);

    for (const char* answer : {"Cancel", "Discard", "Save"}) {
      SCOPED_TRACE(answer);
      MakeUnsavedWork();
      const int dialogCalls = driver.dialogCalls;
      way.open();
      // Asked before anything else happens: no file dialog yet, the work still on screen.
      EXPECT_NE(FindText(recorder, "Save changes?"), nullptr);
      EXPECT_NE(FindText(recorder, "board.tessarine has unsaved changes."), nullptr);
      EXPECT_EQ(driver.dialogCalls, dialogCalls);
      EXPECT_EQ(app.sessionPath, sessionFile);
      ClickButton(answer);
      driver.Frame(0, 0, false);
      EXPECT_EQ(FindText(recorder, "Save changes?"), nullptr);
      if (std::string(answer) == "Cancel") {
        EXPECT_EQ(app.sessionPath, sessionFile);
        EXPECT_EQ(app.blendAmount, 0.25f);
      } else {
        EXPECT_EQ(app.sessionPath, otherSession);
        EXPECT_EQ(app.blendAmount, 1.0f);
      }
      EXPECT_EQ(Holds(sessionFile, "\"mix\": 0.25"), std::string(answer) == "Save");
    }
  }
  // The open dialog answered (and printed its path) only where nothing was in the way or
  // the user had answered "Discard" or "Save": three times for each of its two ways.
  std::string printed;
  for (int i = 0; i < 6; ++i) printed += otherSession + "\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), printed);
}

TEST_F(UnsavedWorkTest, ZoomingAndPanningAreSavedButAreNoChange) {
  MakeUnsavedWork();
  app.blendAmount = 0;
  EXPECT_FALSE(HasUnsavedChanges());
  app.blendView.ZoomAbout({300, 200}, 8, CanvasWidth(), CanvasHeight());
  app.blendView.PanBy(40, 30, CanvasWidth(), CanvasHeight());
  EXPECT_FALSE(HasUnsavedChanges());
  RequestClose();
  EXPECT_TRUE(app.quitRequested);
  // Saved all the same: the view comes back with the session.
  ASSERT_TRUE(SaveSessionTo(sessionFile));
  EXPECT_TRUE(Holds(sessionFile, "\"zoomStep\": 8"));
  app.perspective = 1;  // an option is work
  EXPECT_TRUE(HasUnsavedChanges());
}

TEST_F(UnsavedWorkTest, TheSystemEndingTheRunKeepsUnsavedWorkForTheNextOpen) {
  MakeUnsavedWork();
  EndForSystem();
  EXPECT_TRUE(app.quitRequested);
  EXPECT_TRUE(Holds(recoveryFile, "\"mix\": 0.25"));
  EXPECT_TRUE(Holds(sessionFile, "\"mix\": 0.0,"));  // the session itself as it was saved

  // The next open asks before it changes anything.
  RestartApplication();
  driver.Frame(0, 0, false);
  ASSERT_TRUE(OpenSessionFile(sessionFile));
  driver.Frame(0, 0, false);
  EXPECT_NE(FindText(recorder, "Restore unsaved changes?"), nullptr);
  EXPECT_NE(FindText(recorder, "board.tessarine has changes that were never saved."), nullptr);
  EXPECT_EQ(app.sessionPath, "");
  ClickButton("Restore");
  EXPECT_EQ(app.sessionPath, sessionFile);
  EXPECT_EQ(app.blendAmount, 0.25f);
  EXPECT_NE(app.images[0], nullptr);
  EXPECT_TRUE(HasUnsavedChanges());  // restored, not yet saved

  EndForSystem();
  RestartApplication();
  driver.Frame(0, 0, false);
  ASSERT_TRUE(OpenSessionFile(sessionFile));
  driver.Frame(0, 0, false);
  ClickButton("Discard");
  EXPECT_EQ(app.blendAmount, 0.0f);
  EXPECT_FALSE(HasUnsavedChanges());
  EXPECT_FALSE(fs::exists(recoveryFile));

  // Nothing unsaved, or no session at all: nothing is written (the session's lock goes
  // with the window that held it).
  EndForSystem();
  RestartApplication();
  const auto listing = Listing();
  ASSERT_TRUE(LoadSlotPicture(0, picture));
  app.blendAmount = 0.5f;
  EndForSystem();
  EXPECT_TRUE(app.quitRequested);
  EXPECT_EQ(Listing(), listing);
}

TEST_F(UnsavedWorkTest, TheRecoveryFileFollowsUnsavedWorkEveryThirtySeconds) {
  MakeUnsavedWork();
  driver.Frame(0, 0, false);
  driver.clockMs += kRecoveryIntervalMs - 1000;
  driver.Frame(0, 0, false);
  EXPECT_FALSE(fs::exists(recoveryFile));
  driver.clockMs += 1000;
  driver.Frame(0, 0, false);
  EXPECT_TRUE(Holds(recoveryFile, "\"mix\": 0.25"));

  app.blendAmount = 0.5f;
  driver.clockMs += kRecoveryIntervalMs;
  driver.Frame(0, 0, false);
  EXPECT_TRUE(Holds(recoveryFile, "\"mix\": 0.5"));

  SaveSession();  // saved: nothing left to recover
  EXPECT_FALSE(fs::exists(recoveryFile));
  driver.clockMs += kRecoveryIntervalMs;
  driver.Frame(0, 0, false);
  EXPECT_FALSE(fs::exists(recoveryFile));

  // Work in a run that never saved or opened a session: no file, ever.
  RestartApplication();
  const auto listing = Listing();
  ASSERT_TRUE(LoadSlotPicture(0, picture));
  for (int i = 0; i < 3; ++i) {
    app.blendAmount = 0.25f * i;
    driver.clockMs += kRecoveryIntervalMs;
    driver.Frame(0, 0, false);
  }
  EXPECT_EQ(Listing(), listing);
}

// Two windows with one session: a save that would throw away what the other window saved
// asks first, and both answers keep the chosen work.
TEST_F(UnsavedWorkTest, ASaveAsksWhenAnotherWindowChangedTheFile) {
  for (const std::string answer : {"Overwrite", "Open newer", "Cancel"}) {
    SCOPED_TRACE(answer);
    MakeUnsavedWork();  // this window: the mix at 0.25, unsaved
    // The other window saves its own work (the mix at 1) a moment later.
    fs::copy_file(otherSession, sessionFile, fs::copy_options::overwrite_existing);
    fs::last_write_time(sessionFile, fs::last_write_time(sessionFile) + std::chrono::seconds(2));
    const std::string theirs = ReadAll(sessionFile);
    FeedKeyPress('S', kModCtrl);
    driver.Frame(0, 0, false);
    driver.Frame(0, 0, false);
    EXPECT_NE(FindText(recorder, "File changed on disk"), nullptr);
    EXPECT_EQ(ReadAll(sessionFile), theirs) << "nothing is written before the answer";
    ClickButton(answer);
    driver.Frame(0, 0, false);
    EXPECT_EQ(FindText(recorder, "File changed on disk"), nullptr);
    if (answer == "Overwrite") {
      EXPECT_TRUE(Holds(sessionFile, "\"mix\": 0.25"));
      EXPECT_FALSE(HasUnsavedChanges());
      // Saved by this window now: the next save asks nothing.
      app.blendAmount = 0.5f;
      ASSERT_TRUE(SaveSessionTo(sessionFile));
    } else if (answer == "Open newer") {
      EXPECT_EQ(ReadAll(sessionFile), theirs);
      EXPECT_EQ(app.blendAmount, 1.0f);
      EXPECT_FALSE(HasUnsavedChanges());
    } else {
      EXPECT_EQ(ReadAll(sessionFile), theirs);
      EXPECT_EQ(app.blendAmount, 0.25f);
    }
  }
}

// The recovery file belongs to the window that holds the session: another window with the
// same session open neither offers, removes nor overwrites it while that window lives.
TEST_F(UnsavedWorkTest, ALiveWindowsRecoveryFileIsLeftToIt) {
  MakeUnsavedWork();
  EndForSystem();
  ASSERT_TRUE(fs::exists(recoveryFile));
  const std::string recovered = ReadAll(recoveryFile);
  RestartApplication();
  // The first window still runs: it holds the session's lock.
  std::unique_ptr<TFileLock> firstWindow = TryLockFile(folder + "/.board.tessarine.lock");
  ASSERT_NE(firstWindow, nullptr);

  ASSERT_TRUE(OpenSessionFile(sessionFile));
  driver.Frame(0, 0, false);
  EXPECT_EQ(FindText(recorder, "Restore unsaved changes?"), nullptr);
  EXPECT_EQ(app.sessionPath, sessionFile);
  app.blendAmount = 0.75f;
  driver.clockMs += 2 * kRecoveryIntervalMs;
  driver.Frame(0, 0, false);
  driver.Frame(0, 0, false);
  ASSERT_TRUE(SaveSessionTo(sessionFile));
  RequestClose();
  EXPECT_EQ(ReadAll(recoveryFile), recovered);

  // Once the first window is gone, the next open offers its work back.
  firstWindow.reset();
  RestartApplication();
  ASSERT_TRUE(OpenSessionFile(sessionFile));
  driver.Frame(0, 0, false);
  EXPECT_NE(FindText(recorder, "Restore unsaved changes?"), nullptr);
}

// Changes kept from before the session was last saved say so, with both times, and
// Return takes the newer file.
TEST_F(UnsavedWorkTest, ARecoveryFileOlderThanItsSessionSaysSo) {
  MakeUnsavedWork();
  EndForSystem();
  RestartApplication();
  fs::last_write_time(recoveryFile, fs::last_write_time(sessionFile) - std::chrono::minutes(5));
  ASSERT_TRUE(OpenSessionFile(sessionFile));
  driver.Frame(0, 0, false);
  EXPECT_NE(FindText(recorder, "Restore unsaved changes?"), nullptr);
  const auto said = std::find_if(recorder.calls.begin(), recorder.calls.end(), [](const TDrawCall& call) {
    return call.op == TDrawOp::Text && call.text.rfind("They date from ", 0) == 0;
  });
  ASSERT_NE(said, recorder.calls.end());
  EXPECT_NE(said->text.find(", before the file was saved at "), std::string::npos) << said->text;
  FeedKeyPress(13);
  driver.Frame(0, 0, false);
  driver.Frame(0, 0, false);
  EXPECT_EQ(app.sessionPath, sessionFile);
  EXPECT_EQ(app.blendAmount, 0.0f);
  EXPECT_FALSE(fs::exists(recoveryFile));
}

TEST_F(UnsavedWorkTest, TheWindowTitleNamesTheOpenSession) {
  RestartApplication();
  driver.Frame(0, 0, false);
  EXPECT_EQ(app.shownTitle, std::string(kWindowTitle));
  MakeUnsavedWork();
  driver.Frame(0, 0, false);
  EXPECT_EQ(app.shownTitle, std::string(kWindowTitle) + " - board.tessarine");
}

}  // namespace
