#include "platform/input.h"

#include <deque>
#include <map>

namespace {

struct TInputState {
  float mouseX = 0.0f;
  float mouseY = 0.0f;
  int buttons[4] = {0, 0, 0, 0};
  int wheel = 0;
  std::map<int, int> keyHits;
  std::deque<int> typed;
};

TInputState input;
std::function<void()> pump;

void Pump() {
  if (pump) pump();
}

}  // namespace

float VirtualMouseX() {
  Pump();
  return input.mouseX;
}

float VirtualMouseY() {
  Pump();
  return input.mouseY;
}

int MouseButtonDown(int button) {
  Pump();
  return button >= 1 && button <= 3 ? input.buttons[button] : 0;
}

int MouseWheelDelta() {
  Pump();
  const int steps = input.wheel;
  input.wheel = 0;
  return steps;
}

int KeyHit(int keyCode) {
  Pump();
  auto found = input.keyHits.find(keyCode);
  if (found == input.keyHits.end()) return 0;
  const int hits = found->second;
  input.keyHits.erase(found);
  return hits;
}

int NextTypedChar() {
  Pump();
  if (input.typed.empty()) return 0;
  const int code = input.typed.front();
  input.typed.pop_front();
  return code;
}

void FeedMousePosition(float x, float y) {
  input.mouseX = x;
  input.mouseY = y;
}

void FeedMouseButton(int button, bool down) {
  if (button >= 1 && button <= 3) input.buttons[button] = down ? 1 : 0;
}

void FeedMouseWheel(int steps) { input.wheel += steps; }
void FeedKeyPress(int keyCode) { ++input.keyHits[keyCode]; }
void FeedTypedChar(int code) { input.typed.push_back(code); }
void FeedFocusChange() { input.keyHits.clear(); }
void ResetInput() { input = TInputState{}; }
void SetInputPump(std::function<void()> newPump) { pump = std::move(newPump); }
