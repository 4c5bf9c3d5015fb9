#pragma once
// A fresh toolkit on the recording backend with a hand-driven clock, and a small
// frame driver: set the mouse, run one frame of widget calls, read what was drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "gui/gui.h"
#include "platform/recording_backend.h"

class GuiFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One frame: GuiBegin with the given mouse, the panel at (0, 20) 1024 wide as the
  // application places it, `body`, then GuiEnd. The recorder keeps only this frame.
  void Frame(int mouseX, int mouseY, int mouseDown, const std::function<void()>& body,
             int wheel = 0);
  // Presses and releases at (x, y): two frames, the second is the click frame.
  void Click(int x, int y, const std::function<void()>& body);

  TRecordingBackend recorder;
  uint32_t clockMs = 100000;
};

// True when a recorded call is a rectangle with these bounds and colour.
bool IsRect(const TDrawCall& call, float x, float y, float w, float h, int r, int g, int b);
// The first recorded rectangle with exactly these bounds, or nullptr.
const TDrawCall* FindRect(const TRecordingBackend& recorder, float x, float y, float w, float h);
// The first recorded text with this content, or nullptr.
const TDrawCall* FindText(const TRecordingBackend& recorder, const std::string& text);
// The first recorded text with this content at exactly (x, y), or nullptr.
const TDrawCall* FindTextAt(const TRecordingBackend& recorder, const std::string& text, float x, float y);
