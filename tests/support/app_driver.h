#pragma once
// Drives the application frame by frame from outside, as the main loop would: feed the
// input, run one pass (Cls, sample, RunFrame), read the state record or the pixels.
// The file dialog is scripted: each load takes the next queued answer.
#include <cstdint>
#include <deque>
#include <string>

#include "app/app_state.h"
#include "platform/draw.h"
#include "platform/file_dialog.h"

// A fresh application state whose loads each end in the frame that started them, however
// busy the machine is: what a test of a load's result needs (a test of a long load sets
// app.loadPatienceMs to 0 and waits with FramesWhileLoading).
void RestartApplication();

class TAppDriver {
 public:
  // Installs `backend` (the recorder, or the GL window's backend when null), a fake
  // clock and the scripted dialog, and starts a fresh application state.
  explicit TAppDriver(TDrawBackend* backend);
  ~TAppDriver();

  // One frame with the mouse at (x, y), the left button held or not.
  void Frame(int x, int y, bool down);
  // Press for two frames and release: the release frame is the click.
  void Click(int x, int y);
  // Holds the button and moves in steps of at most `step` pixels from (x0, y0) to (x1, y1),
  // then releases there.
  void Drag(int x0, int y0, int x1, int y1, int step = 10);
  // Answers the next file dialog with `path` ("" = cancelled).
  void QueueDialogAnswer(const std::string& path) { dialogAnswers.push_back(path); }
  // Answers the next save dialog ("" = cancelled), ticking its checkbox or not.
  void QueueSaveAnswer(const std::string& path, bool optionTicked = false) {
    saveAnswers.push_back({path, optionTicked});
  }
  // Clicks "Load Image X" on the current image tab with `path` queued.
  void LoadIntoCurrentSlot(const std::string& path);
  void SelectTab(int tab);
  // Frames as the main loop draws them while pictures load on their thread, until the
  // load has ended and been placed (or dropped, when stopped). The test's clock stands
  // still meanwhile, so what follows sees the same time however long the load took; a
  // load that has not ended after minutes fails the test.
  void FramesWhileLoading();

  uint32_t clockMs = 50000;
  std::deque<std::string> dialogAnswers;
  int dialogCalls = 0;
  std::string lastDialogTitle;
  std::string lastDialogFilter;
  std::deque<TSaveChoice> saveAnswers;
  int saveDialogCalls = 0;
  std::string lastSaveInitialPath;
  std::string lastSaveOption;
};

// Tab and control positions of the default layout.
constexpr int kTabCentreY = 35;
constexpr int kTabCentreX[3] = {174, 511, 848};
constexpr int kLoadButtonX = 90;
constexpr int kLoadButtonY = 76;
