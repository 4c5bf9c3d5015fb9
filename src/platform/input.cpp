#include "platform/input.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

struct TKeyCounts {
  int presses = 0;
  int steps = 0;
  int framesEnded = 0;  // frame ends seen since the latest of these presses arrived
};

struct TTypedChar {
  int code = 0;
  int framesEnded = 0;  // frame ends seen since it was typed
};

// A mouse button as frames see it. A click whose press and release both arrive before
// any frame has asked would otherwise never be seen held: its release waits until a
// frame has seen the press, and takes effect when that frame ends.
struct TButton {
  bool down = false;
  bool pressSeen = false;
  bool releaseWaiting = false;
};

struct TInputState {
  float mouseX = 0.0f;
  float mouseY = 0.0f;
  TButton buttons[4];
  int wheel = 0;
  // Per key and the modifiers held with it: presses, and presses plus auto-repeats.
  std::map<std::pair<int, int>, TKeyCounts> keyHits;
  std::set<int> keysDown;
  int modifiersHeld = 0;
  std::deque<TTypedChar> typed;
  std::deque<std::string> dropped;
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
  if (button < 1 || button > 3) return 0;
  TButton& state = input.buttons[button];
  if (state.down) state.pressSeen = true;
  return state.down ? 1 : 0;
}

int MouseWheelDelta() {
  Pump();
  const int steps = input.wheel;
  input.wheel = 0;
  return steps;
}

namespace {

TKeyCounts TakeKeyCounts(int keyCode, int modifiers) {
  Pump();
  auto found = input.keyHits.find({keyCode, modifiers});
  if (found == input.keyHits.end()) return {};
  const TKeyCounts counts = found->second;
  input.keyHits.erase(found);
  return counts;
}

}  // namespace

int KeyHit(int keyCode) { return TakeKeyCounts(keyCode, 0).presses + TakeKeyCounts(keyCode, kModShift).presses; }
int KeyChordHit(int keyCode, int modifiers) { return TakeKeyCounts(keyCode, modifiers).presses; }
int KeyChordSteps(int keyCode, int modifiers) { return TakeKeyCounts(keyCode, modifiers).steps; }

int KeyDown(int keyCode) {
  Pump();
  return input.keysDown.count(keyCode) ? 1 : 0;
}

int ModifiersHeld() {
  Pump();
  return input.modifiersHeld;
}

int NextTypedChar() {
  Pump();
  if (input.typed.empty()) return 0;
  const int code = input.typed.front().code;
  input.typed.pop_front();
  return code;
}

void EndInputFrame() {
  for (TButton& button : input.buttons) {
    if (button.releaseWaiting && button.pressSeen) button = TButton{};
  }
  for (auto it = input.keyHits.begin(); it != input.keyHits.end();) {
    if (++it->second.framesEnded > 1) {
      it = input.keyHits.erase(it);
    } else {
      ++it;
    }
  }
  // Typed characters go the same way: oldest first, so the queue keeps its order.
  for (TTypedChar& typed : input.typed) ++typed.framesEnded;
  while (!input.typed.empty() && input.typed.front().framesEnded > 1) input.typed.pop_front();
}

void FeedMousePosition(float x, float y) {
  input.mouseX = x;
  input.mouseY = y;
}

void FeedMouseButton(int button, bool down) {
  if (button < 1 || button > 3) return;
  TButton& state = input.buttons[button];
  if (down) {
    state = TButton{true, false, false};
  } else if (state.down && !state.pressSeen) {
    state.releaseWaiting = true;
  } else {
    state = TButton{};
  }
}

void FeedMouseWheel(int steps) { input.wheel += steps; }
void FeedKeyPress(int keyCode, int modifiers, bool autoRepeat) {
  TKeyCounts& counts = input.keyHits[{keyCode, modifiers}];
  if (!autoRepeat) ++counts.presses;
  ++counts.steps;
  counts.framesEnded = 0;
  input.keysDown.insert(keyCode);
}

void FeedKeyRelease(int keyCode) { input.keysDown.erase(keyCode); }
void FeedModifiersHeld(int modifiers) { input.modifiersHeld = modifiers; }
void FeedTypedChar(int code) { input.typed.push_back({code, 0}); }
void FeedFocusChange() {
  input.keyHits.clear();
  input.keysDown.clear();
  input.modifiersHeld = 0;
}
std::string NextDroppedFile() {
  Pump();
  if (input.dropped.empty()) return "";
  std::string path = std::move(input.dropped.front());
  input.dropped.pop_front();
  return path;
}

void FeedDroppedFile(const std::string& path) { input.dropped.push_back(path); }

void ResetInput() { input = TInputState{}; }
void SetInputPump(std::function<void()> newPump) { pump = std::move(newPump); }
