#pragma once
// Input as the program sees it: queries made once per frame. The window feeds this
// module from its events; tests feed it directly through the Feed* functions.
#include <cstdint>
#include <functional>

// Mouse position in window client pixels.
float VirtualMouseX();
float VirtualMouseY();
// 1 while the button (1 = left) is held, else 0.
int MouseButtonDown(int button);
// Wheel steps since the previous call (positive away from the user).
int MouseWheelDelta();
// Presses of the key since the previous call for that key; auto-repeat adds nothing.
// Letter keys use their upper-case ASCII code whatever the Shift state.
int KeyHit(int keyCode);
// The next typed character code (backspace is 8), or 0 when none is waiting.
int NextTypedChar();

// Feeding side.
void FeedMousePosition(float x, float y);
void FeedMouseButton(int button, bool down);
void FeedMouseWheel(int steps);
void FeedKeyPress(int keyCode);
void FeedTypedChar(int code);
// Focus moved to or from the window: pending key hits are forgotten.
void FeedFocusChange();
// Forgets everything: positions, buttons, hits and the character queue.
void ResetInput();

// Called first by every query so that pending window events are seen; the window
// installs its event pump here.
void SetInputPump(std::function<void()> pump);
