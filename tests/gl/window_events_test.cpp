// The window's event pump: SDL events, as the window system delivers them, reach the
// input queries and the close request.
#include <SDL.h>

#include <csignal>
#include <cstring>

#include "platform/input.h"
#include "platform/window.h"
#include "support/gl_window.h"

namespace {

class WindowEventsTest : public GlWindowTest {
 protected:
  void SetUp() override {
    GlWindowTest::SetUp();
    // Start from a quiet queue: whatever the X server sent so far is handled first.
    AppTerminate();
    ResetInput();
  }
  void TearDown() override { ResetInput(); }

  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  static void PushWindowEvent(Uint8 kind) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    event.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    Push(event);
  }

  static void PushKey(SDL_Keycode key, Uint8 repeat) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat;
    event.key.keysym.sym = key;
    Push(event);
  }

  static void PushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    Push(event);
  }
};

TEST_F(WindowEventsTest, CloseButtonIsReportedOnce) {
  EXPECT_EQ(AppTerminate(), 0);
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_NE(AppTerminate(), 0);
  EXPECT_EQ(AppTerminate(), 0);
}

TEST_F(WindowEventsTest, QuitRequestIsReportedOnce) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  EXPECT_NE(AppTerminate(), 0);
  EXPECT_EQ(AppTerminate(), 0);
}

// A termination signal is the system ending the run, not a close: the program's end
// handler runs once, on this thread, the next time events are read, and no close is
// reported. (The signal state is the process's, so this is the only test that raises one.)
TEST_F(WindowEventsTest, ATerminationSignalRunsTheEndHandlerOnce) {
  int ended = 0;
  SetSystemEndHandler([&ended] { ++ended; });
  ASSERT_EQ(std::raise(SIGTERM), 0);  // the process survives: the signal is the program's
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(AppTerminate(), 0);
  EXPECT_EQ(ended, 1);
  std::raise(SIGINT);
  AppTerminate();
  EXPECT_EQ(ended, 1);
  SetSystemEndHandler(nullptr);
}

TEST_F(WindowEventsTest, KeyHitsIgnoreRepeatsAndShift) {
  PushKey(SDLK_a, 0);
  PushKey(SDLK_a, 1);  // held: auto-repeat
  PushKey(SDLK_a, 0);
  PushKey(SDLK_3, 0);
  EXPECT_EQ(KeyHit('A'), 2);
  EXPECT_EQ(KeyHit('A'), 0);
  EXPECT_EQ(KeyHit('a'), 0);
  EXPECT_EQ(KeyHit('3'), 1);
}

TEST_F(WindowEventsTest, FocusChangeForgetsPendingKeyHits) {
  PushKey(SDLK_s, 0);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(KeyHit('S'), 0);
}

TEST_F(WindowEventsTest, TypedTextKeepsPrintableAsciiAndBackspace) {
  PushText("h\xC3\xA9!");  // "hé!": the accented letter is not in the font
  PushKey(SDLK_BACKSPACE, 0);
  PushKey(SDLK_BACKSPACE, 1);  // held backspace keeps deleting
  EXPECT_EQ(NextTypedChar(), 'h');
  EXPECT_EQ(NextTypedChar(), '!');
  EXPECT_EQ(NextTypedChar(), 8);
  EXPECT_EQ(NextTypedChar(), 8);
  EXPECT_EQ(NextTypedChar(), 0);
}

TEST_F(WindowEventsTest, MouseMotionButtonsAndWheel) {
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 123;
  motion.motion.y = 456;
  Push(motion);
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_RIGHT;
  press.button.state = SDL_PRESSED;
  Push(press);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -2;
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  Push(wheel);

  EXPECT_FLOAT_EQ(VirtualMouseX(), 123.0f);
  EXPECT_FLOAT_EQ(VirtualMouseY(), 456.0f);
  EXPECT_EQ(MouseButtonDown(3), 1);
  EXPECT_EQ(MouseButtonDown(1), 0);
  EXPECT_EQ(MouseWheelDelta(), -2);
  EXPECT_EQ(MouseWheelDelta(), 0);

  SDL_Event release = press;
  release.type = SDL_MOUSEBUTTONUP;
  release.button.state = SDL_RELEASED;
  Push(release);
  EXPECT_EQ(MouseButtonDown(3), 0);
}

}  // namespace
