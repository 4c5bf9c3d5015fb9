#pragma once
// The one program window: an SDL2 window with an OpenGL 3.3 core context, drawn into
// by the GL backend.
#include <functional>
#include <string>

// The title to use for the window opened next.
void SetAppTitle(const std::string& title);
// Opens a fixed-size window. depth 0 means windowed; hertz > 0 paces Flip(-1) in
// software; x = y = -1 centres the window. Installs the GL drawing backend (behind
// the frame gate), clears both buffers to black, sets colour white and alpha 1.
// Throws RuntimeError on failure.
void OpenGraphics(int width, int height, int depth, int hertz, int flags, int x, int y);
// A message box with `text` that waits for "OK"; works without an open window, so it can
// say why the window could not open.
void ShowErrorMessageBox(const std::string& title, const std::string& text);
// Closes the window and its GL context.
void CloseGraphics();
// Ends the frame and shows it. A frame that draws exactly what the window already
// shows is neither drawn nor shown (see TFrameGate), unless the window may have lost
// its content since. sync -1 paces to the refresh rate given to OpenGraphics, shown
// or not.
void Flip(int sync);
// Non-zero once the user has asked to close the window since the previous query.
int AppTerminate();
// What to do when the system ends the program (SIGTERM, SIGINT or SIGHUP on Linux; the
// end of the user's session on Windows), where nobody can answer a question any more:
// called once, on the thread that reads the events, and the process may end as soon as
// it returns. Without a handler, the system's end counts as a close (AppTerminate).
void SetSystemEndHandler(std::function<void()> handler);
