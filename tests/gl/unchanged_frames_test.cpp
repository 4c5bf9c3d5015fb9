// Skipping unchanged frames, as the user sees the window: read back from the X server
// (what is on screen), not from the back buffer. A changed frame shows in the very frame
// that made it; an unchanged one leaves the window alone until the window system says
// it lost what it showed.
#include <SDL.h>

#include "platform/draw.h"
#include "platform/input.h"
#include "platform/window.h"
#include "support/gl_window.h"

// After GoogleTest: Xlib's macros (None, Bool, Status) would rename its identifiers.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr uint32_t kRed = 0xC02010, kBlue = 0x1030D0, kGreen = 0x20E040;

class UnchangedFramesTest : public GlWindowTest {
 protected:
  void SetUp() override {
    GlWindowTest::SetUp();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(SDL_GL_GetCurrentWindow(), &info)) << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    display = info.info.x11.display;
    window = info.info.x11.window;
  }

  // One frame of the program's loop filling the window with one colour.
  static void FrameOf(uint32_t rgb) {
    Cls();
    SetColor(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
    DrawRect(0, 0, 1024, 768);
    Flip(0);
  }

  // What the X server shows at the window's centre.
  uint32_t Shown() const {
    XImage* image = XGetImage(display, window, 512, 384, 1, 1, AllPlanes, ZPixmap);
    const uint32_t rgb = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return rgb;
  }

  // Paints over the window behind the program's back, as a window dragged across it
  // would leave it, without telling it.
  void Scribble(uint32_t rgb) const {
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, rgb);
    XFillRectangle(display, window, gc, 0, 0, 1024, 768);
    XFreeGC(display, gc);
    XSync(display, False);
  }

  Display* display = nullptr;
  Window window = 0;
};

TEST_F(UnchangedFramesTest, AChangedFrameIsShownInTheFrameThatMadeIt) {
  FrameOf(kRed);
  EXPECT_EQ(Shown(), kRed);
  FrameOf(kRed);
  EXPECT_EQ(Shown(), kRed);
  FrameOf(kBlue);
  EXPECT_EQ(Shown(), kBlue);
  FrameOf(kRed);
  EXPECT_EQ(Shown(), kRed);
}

TEST_F(UnchangedFramesTest, AnUnchangedFrameIsNotDrawnUntilAnExposeAsksForIt) {
  FrameOf(kRed);
  Scribble(kGreen);
  FrameOf(kRed);
  EXPECT_EQ(Shown(), kGreen);  // nothing was drawn over the scribble
  // The window system reports the damage with an expose event.
  XClearArea(display, window, 0, 0, 0, 0, True);
  XSync(display, False);
  AppTerminate();  // the loop's event pump
  FrameOf(kRed);
  EXPECT_EQ(Shown(), kRed);
}

}  // namespace
