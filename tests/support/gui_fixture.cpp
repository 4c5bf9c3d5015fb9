/*
 * Runs widget code against a recording backend and searches the calls it leaves behind. SetUp
 * replaces the global gui record, the backend and the clock source, and TearDown detaches them
 * again because the recorder and clockMs belong to the fixture. The Find functions return pointers
 * into the recorder's list, so a result holds only until the next Frame clears it.
 */
#include "support/gui_fixture.h"

#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/input.h"

void GuiFixture::SetUp() {
  gui = TGuiState();
  ResetDrawState();
  ResetInput();
  SetDrawTargetSize(1024, 768);
  SetDrawBackend(&recorder);
  SetClockSource([this] { return clockMs; });
}

void GuiFixture::TearDown() {
  SetDrawBackend(nullptr);
  SetClockSource(nullptr);
  ResetInput();
  gui = TGuiState();
}

void GuiFixture::Frame(int mouseX, int mouseY, int mouseDown, const std::function<void()>& body,
                       int wheel) {
  recorder.calls.clear();
  GuiBegin(mouseX, mouseY, mouseDown, wheel, 1024, 768);
  GuiSetPanel(0, 20, 1024);
  GuiPanelBegin(0);
  body();
  GuiEnd();
}

void GuiFixture::Click(int x, int y, const std::function<void()>& body) {
  // The button goes straight to GuiBegin, not through the platform input. Neither frame moves
  // clockMs, and afterwards the recorder holds the release frame alone.
  Frame(x, y, 1, body);
  Frame(x, y, 0, body);
}

bool IsRect(const TDrawCall& call, float x, float y, float w, float h, int r, int g, int b) {
  // Floats are compared exactly, so pass the very values the widget computes. The colour's alpha
  // is not looked at.
  return call.op == TDrawOp::Rect && call.x == x && call.y == y && call.w == w && call.h == h &&
         call.state.r == r && call.state.g == g && call.state.b == b;
}

const TDrawCall* FindRect(const TRecordingBackend& recorder, float x, float y, float w, float h) {
  for (const TDrawCall& call : recorder.calls) {
    if (call.op == TDrawOp::Rect && call.x == x && call.y == y && call.w == w && call.h == h) return &call;
  }
  return nullptr;
}

const TDrawCall* FindText(const TRecordingBackend& recorder, const std::string& text) {
  for (const TDrawCall& call : recorder.calls) {
    if (call.op == TDrawOp::Text && call.text == text) return &call;
  }
  return nullptr;
}

const TDrawCall* FindTextAt(const TRecordingBackend& recorder, const std::string& text, float x, float y) {
  for (const TDrawCall& call : recorder.calls) {
    if (call.op == TDrawOp::Text && call.text == text && call.x == x && call.y == y) return &call;
  }
  return nullptr;
}
