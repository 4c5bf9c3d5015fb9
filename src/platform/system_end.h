#pragma once
// The steps of watching for the system ending the program that differ between systems
// (one implementation per system): termination signals on Linux, the end of the user's
// session on Windows.
struct SDL_Window;

// Starts watching; `window` is the program's window. Called once the window is open.
void WatchSystemEnd(SDL_Window* window);
// True once the system has asked the program to end.
bool SystemEndPending();
// Runs the program's end handler (window.h) once; the system part calls it where the
// system waits for the program to be done (Windows ends the process when its
// end-session message returns).
void RunSystemEndHandler();
