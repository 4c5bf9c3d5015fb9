// Windows: at logout or shutdown the window receives WM_QUERYENDSESSION, then
// WM_ENDSESSION, and the process may be ended as soon as WM_ENDSESSION returns. Both are
// sent straight to the window procedure, past the event queue SDL reads, so the window
// procedure is wrapped to see them; the program's end handler runs inside
// WM_ENDSESSION, before Windows ends the process.
#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include "platform/system_end.h"

namespace {

WNDPROC sdlWindowProcedure = nullptr;
bool sessionEnding = false;

LRESULT CALLBACK WatchingWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_QUERYENDSESSION) return TRUE;  // nothing is asked: unsaved work is kept instead
  if (message == WM_ENDSESSION) {
    if (wParam) {
      sessionEnding = true;
      RunSystemEndHandler();
    }
    return 0;
  }
  return CallWindowProcW(sdlWindowProcedure, window, message, wParam, lParam);
}

}  // namespace

void WatchSystemEnd(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return;
  const HWND handle = info.info.win.window;
  sdlWindowProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchingWindowProcedure)));
}

bool SystemEndPending() { return sessionEnding; }
