#pragma once
// Input as the program sees it: queries made once per frame. The window feeds this
// module from its events; tests feed it directly through the Feed* functions.
#include <cstdint>
#include <functional>
#include <string>

// Mouse position in window client pixels.
float VirtualMouseX();
float VirtualMouseY();
// 1 while the button (1 = left) is held, else 0. A button pressed and released before
// any frame asked still shows held, until the end of the first frame that asks: a quick
// click between two frames is a click, not nothing.
int MouseButtonDown(int button);
// Wheel steps since the previous call (positive away from the user).
int MouseWheelDelta();
// Key codes: printable keys, Enter (13), Escape (27) and Backspace (8) use their ASCII
// code, letters the upper-case one whatever the Shift state; keys without one use these.
constexpr int kKeyLeft = 256;
constexpr int kKeyRight = 257;
constexpr int kKeyUp = 258;
constexpr int kKeyDown = 259;
constexpr int kKeyF1 = 260;

// Modifier keys held with a press, as a bit set.
constexpr int kModShift = 1;
constexpr int kModCtrl = 2;
constexpr int kModAlt = 4;

// Presses of the key since the previous call for that key, made with neither Ctrl nor
// Alt held (those are chords, see below); auto-repeat adds nothing. A press nobody asks
// for by the end of the frame after the one it arrived in is forgotten (EndInputFrame),
// so a key meant for one view never acts later in another.
int KeyHit(int keyCode);
// Presses of the key made with exactly these modifiers held, since the previous call for
// that chord; auto-repeat adds nothing.
int KeyChordHit(int keyCode, int modifiers);
// Like KeyChordHit, but each auto-repeat of a held key counts as one more press: for
// keys that step something along while held.
int KeyChordSteps(int keyCode, int modifiers);
// 1 while the key is held, else 0.
int KeyDown(int keyCode);
// The modifier keys held now, as a bit set: for a mouse gesture that a modifier changes.
int ModifiersHeld();
// The next typed character code (backspace is 8), or 0 when none is waiting. Like a key
// press, a character nobody takes by the end of the frame after the one it was typed in
// is forgotten: letters typed where no text field is drawn never reach one later.
int NextTypedChar();

// The next file dropped on the window (its UTF-8 path), or "" when none is waiting.
std::string NextDroppedFile();

// Called once at the end of every frame: forgets key presses and typed characters that
// have waited a whole frame unread, and lets go of a button whose quick click a frame
// has now seen.
void EndInputFrame();

// Feeding side.
void FeedMousePosition(float x, float y);
void FeedMouseButton(int button, bool down);
void FeedMouseWheel(int steps);
void FeedKeyPress(int keyCode, int modifiers = 0, bool autoRepeat = false);
void FeedKeyRelease(int keyCode);
void FeedModifiersHeld(int modifiers);
void FeedTypedChar(int code);
void FeedDroppedFile(const std::string& path);
// Focus moved to or from the window: pending key hits are forgotten and no key counts
// as held any more (its release goes to whichever window has the focus).
void FeedFocusChange();
// Forgets everything: positions, buttons, hits and the character queue.
void ResetInput();

// Called first by every query so that pending window events are seen; the window
// installs its event pump here.
void SetInputPump(std::function<void()> pump);
