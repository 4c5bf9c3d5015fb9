#pragma once
// The one program window: an SDL2 window with an OpenGL 3.3 core context, drawn into
// by the GL backend.
#include <string>

// The title to use for the window opened next.
void SetAppTitle(const std::string& title);
// Opens a fixed-size window. depth 0 means windowed; hertz > 0 paces Flip(-1) in
// software; x = y = -1 centres the window. Installs the GL drawing backend (behind
// the frame gate), clears both buffers to black, sets colour white and alpha 1.
// Throws RuntimeError on failure.
void OpenGraphics(int width, int height, int depth, int hertz, int flags, int x, int y);
// Closes the window and its GL context.
void CloseGraphics();
// Ends the frame and shows it. A frame that draws exactly what the window already
// shows is neither drawn nor shown (see TFrameGate), unless the window may have lost
// its content since. sync -1 paces to the refresh rate given to OpenGraphics, shown
// or not.
void Flip(int sync);
// Non-zero once the user has asked to close the window since the previous query.
int AppTerminate();
