#include "platform/window.h"

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/frame_gate.h"
#include "platform/frame_pacer.h"
#include "platform/gl_backend.h"
#include "platform/input.h"
#include "platform/runtime_error.h"
#include "platform/system_end.h"

namespace {

struct TWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<TGlBackend> backend;
  // What the program draws goes through the gate, which skips unchanged frames.
  std::unique_ptr<TFrameGate> gate;
  std::unique_ptr<TFramePacer> pacer;
};

std::string appTitle;
TWindow current;
// Set by the window's close button (or anything else asking the program to end) and
// read once by AppTerminate.
bool closeRequested = false;
std::function<void()> systemEndHandler;
bool systemEndHandled = false;

[[noreturn]] void Fail(const std::string& what) {
  const std::string message = what + ": " + SDL_GetError();
  if (current.window) {
    CloseGraphics();
  } else {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  throw RuntimeError(message);
}

// Letters report their upper-case code whatever the Shift state; other keys with an
// ASCII code report it, and the keypad's plus, minus and digits report the same codes as
// the main keys. Keys without one are not reported.
int KeyCodeOf(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<int>(key - SDLK_a + 'A');
  if (key > 0 && key < 128) return static_cast<int>(key);
  switch (key) {
    case SDLK_KP_PLUS: return '+';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_0: return '0';
    default: break;
  }
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<int>(key - SDLK_KP_1 + '1');
  switch (key) {
    case SDLK_LEFT: return kKeyLeft;
    case SDLK_RIGHT: return kKeyRight;
    case SDLK_UP: return kKeyUp;
    case SDLK_DOWN: return kKeyDown;
    case SDLK_F1: return kKeyF1;
    default: return 0;
  }
}

int ModifiersOf(Uint16 sdlModifiers) {
  int modifiers = 0;
  if (sdlModifiers & KMOD_SHIFT) modifiers |= kModShift;
  if (sdlModifiers & KMOD_CTRL) modifiers |= kModCtrl;
  if (sdlModifiers & KMOD_ALT) modifiers |= kModAlt;
  return modifiers;
}

void FeedTypedText(const char* utf8) {
  // The toolkit's font has only printable ASCII; other characters are not typed.
  for (const char* c = utf8; *c; ++c) {
    const unsigned char code = static_cast<unsigned char>(*c);
    if (code >= 32 && code <= 126) FeedTypedChar(code);
  }
}

// Window events after which the window may no longer show the last frame: uncovered,
// restored from an icon, resized, or (with some window systems) redrawn on a focus
// change. The next frame must then be drawn even if it is the same.
bool MayLoseWindowContent(Uint8 windowEvent) {
  switch (windowEvent) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: return true;
    default: return false;
  }
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closeRequested = true;
      break;
    case SDL_WINDOWEVENT:
      if (MayLoseWindowContent(event.window.event)) current.gate->ForceNextFrame();
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closeRequested = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: FeedFocusChange(); break;
        default: break;
      }
      break;
    case SDL_MOUSEMOTION:
      FeedMousePosition(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL numbers the buttons as we do: 1 left, 2 middle, 3 right.
      FeedMouseButton(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEWHEEL: {
      const int steps = event.wheel.y;
      FeedMouseWheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -steps : steps);
      break;
    }
    case SDL_KEYDOWN: {
      // Held backspace keeps deleting, as typing does.
      if (event.key.keysym.sym == SDLK_BACKSPACE) FeedTypedChar(8);
      const int code = KeyCodeOf(event.key.keysym.sym);
      if (code != 0) FeedKeyPress(code, ModifiersOf(event.key.keysym.mod), event.key.repeat != 0);
      break;
    }
    case SDL_KEYUP: {
      const int code = KeyCodeOf(event.key.keysym.sym);
      if (code != 0) FeedKeyRelease(code);
      break;
    }
    case SDL_DROPFILE:
      // SDL hands over the path (UTF-8 on every system) for us to free.
      FeedDroppedFile(event.drop.file);
      SDL_free(event.drop.file);
      break;
    case SDL_TEXTINPUT:
      FeedTypedText(event.text.text);
      break;
    default:
      break;
  }
}

void PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  FeedModifiersHeld(ModifiersOf(static_cast<Uint16>(SDL_GetModState())));
  if (SystemEndPending()) RunSystemEndHandler();
}

}  // namespace

void SetAppTitle(const std::string& title) {
  appTitle = title;
  if (current.window) SDL_SetWindowTitle(current.window, appTitle.c_str());
}

void OpenGraphics(int width, int height, int depth, int hertz, int, int x, int y) {
  CloseGraphics();
  // The termination signals are ours (system_end), not turned into a window close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw RuntimeError(std::string("Could not start video: ") + SDL_GetError());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // Blend mode 3 keeps a destination alpha, so the back buffer needs one.
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

  const int left = x == -1 ? SDL_WINDOWPOS_CENTERED : x;
  const int top = y == -1 ? SDL_WINDOWPOS_CENTERED : y;
  Uint32 windowFlags = SDL_WINDOW_OPENGL;
  if (depth != 0) windowFlags |= SDL_WINDOW_FULLSCREEN;
  current.window = SDL_CreateWindow(appTitle.c_str(), left, top, width, height, windowFlags);
  if (!current.window) Fail("Could not open the window");
  current.context = SDL_GL_CreateContext(current.window);
  if (!current.context) Fail("OpenGL 3.3 is not available");
  SDL_GL_MakeCurrent(current.window, current.context);
  // Pacing is done in software; the swap never waits for the retrace.
  SDL_GL_SetSwapInterval(0);

  try {
    current.backend = std::make_unique<TGlBackend>(width, height);
  } catch (const RuntimeError&) {
    CloseGraphics();
    throw;
  }
  current.gate = std::make_unique<TFrameGate>(*current.backend);
  SetDrawTargetSize(width, height);
  SetDrawBackend(current.gate.get());
  ResetDrawState();
  current.backend->Clear();
  SDL_GL_SwapWindow(current.window);
  current.backend->Clear();

  if (hertz > 0 && depth == 0) {
    current.pacer = std::make_unique<TFramePacer>(hertz, timeGetTime, [](uint32_t ms) { SDL_Delay(ms); });
  }
  closeRequested = false;
  WatchSystemEnd(current.window);
  SDL_StartTextInput();
  SetInputPump(PumpEvents);
}

void ShowErrorMessageBox(const std::string& title, const std::string& text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

void CloseGraphics() {
  if (!current.window) return;
  SetInputPump(nullptr);
  SDL_StopTextInput();
  SetDrawBackend(nullptr);
  current.gate.reset();
  current.backend.reset();  // needs the context still current
  current.pacer.reset();
  if (current.context) SDL_GL_DeleteContext(current.context);
  SDL_DestroyWindow(current.window);
  current = TWindow{};
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Flip(int sync) {
  if (!current.window) return;
  // A frame that would draw exactly what the window shows is neither drawn nor
  // shown; the pacing stays, so the loop still samples input at its rate.
  const bool changed = current.gate->EndFrame();
  if (changed) current.backend->Flush();
  if (sync == -1 && current.pacer) current.pacer->Pace();
  if (changed) SDL_GL_SwapWindow(current.window);
}

void SetSystemEndHandler(std::function<void()> handler) { systemEndHandler = std::move(handler); }

void RunSystemEndHandler() {
  if (systemEndHandled) return;
  systemEndHandled = true;
  if (systemEndHandler) {
    systemEndHandler();
  } else {
    closeRequested = true;
  }
}

int AppTerminate() {
  if (current.window) PumpEvents();
  const bool requested = closeRequested;
  closeRequested = false;
  return requested ? 1 : 0;
}
