/*
 * Runs the application one pass at a time on fed-in mouse input, with a clock that each Frame
 * moves on by 33 ms and file dialogs answered from queues. The constructor installs the hooks
 * before it builds the application state. Click, Drag and SelectTab are built from Frame, and a
 * load queues its answer before it clicks the button that asks for it.
 */
#include "support/app_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/picture_load.h"

#include "platform/clock.h"
#include "platform/file_dialog.h"
#include "platform/input.h"

void RestartApplication() {
  InitApplicationState();
  app.loadPatienceMs = -1;
}

TAppDriver::TAppDriver(TDrawBackend* backend) {
  ResetInput();
  // With a null backend the draw state, target size and backend stay as they are, for instance as
  // EnsureTestWindow left them.
  if (backend) {
    ResetDrawState();
    SetDrawTargetSize(1024, 768);
    SetDrawBackend(backend);
  }
  SetClockSource([this] { return clockMs; });
  SetFileDialogHook([this](const std::string& title, const std::string& filter, bool, const std::string&) {
    ++dialogCalls;
    lastDialogTitle = title;
    lastDialogFilter = filter;
    // An empty queue answers as a cancelled dialog does, and the call is still counted.
    if (dialogAnswers.empty()) return std::string();
    std::string answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
  });
  SetSaveDialogHook([this](const std::string&, const std::string&, const std::string& initialPath,
                           const std::string& option) {
    ++saveDialogCalls;
    lastSaveInitialPath = initialPath;
    lastSaveOption = option;
    if (saveAnswers.empty()) return TSaveChoice{};
    TSaveChoice answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
  });
  RestartApplication();
}

TAppDriver::~TAppDriver() {
  // The hooks hold `this`, so they must go before the queues and clockMs do.
  SetFileDialogHook(nullptr);
  SetSaveDialogHook(nullptr);
  SetClockSource(nullptr);
  ResetInput();
}

void TAppDriver::Frame(int x, int y, bool down) {
  FeedMousePosition(static_cast<float>(x), static_cast<float>(y));
  FeedMouseButton(1, down);
  SampleInputAndRunFrame();
  clockMs += 33;
}

void TAppDriver::Click(int x, int y) {
  Frame(x, y, false);
  Frame(x, y, true);
  Frame(x, y, true);
  Frame(x, y, false);
}

void TAppDriver::Drag(int x0, int y0, int x1, int y1, int step) {
  Frame(x0, y0, true);
  int x = x0;
  int y = y0;
  while (x != x1 || y != y1) {
    // Each axis is clamped by itself, so the shorter one arrives first: (0, 0) to (25, 10) by 10
    // goes through (10, 10), (20, 10) and (25, 10). The step must be above 0 for the loop to end.
    x += std::clamp(x1 - x, -step, step);
    y += std::clamp(y1 - y, -step, step);
    Frame(x, y, true);
  }
  Frame(x1, y1, false);
}

void TAppDriver::LoadIntoCurrentSlot(const std::string& path) {
  QueueDialogAnswer(path);
  Click(kLoadButtonX, kLoadButtonY);
}

void TAppDriver::FramesWhileLoading() {
  // Real time, because clockMs does not move in this loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (PictureLoadRunning() && std::chrono::steady_clock::now() < deadline) {
    FeedMousePosition(0, 0);
    FeedMouseButton(1, false);
    SampleInputAndRunFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(PictureLoadRunning()) << "the load had not ended after five minutes";
}

void TAppDriver::SelectTab(int tab) { Click(kTabCentreX[tab], kTabCentreY); }
