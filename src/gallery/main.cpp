// The widget gallery program: one window, the frame loop, and nothing else; the
// widgets are in gallery.cpp.
#include "gallery/gallery.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/runtime_error.h"
#include "platform/streams.h"
#include "platform/window.h"

namespace {

TGalleryInput SampleInput() {
  TGalleryInput input;
  input.mouseX = static_cast<int>(VirtualMouseX());
  input.mouseY = static_cast<int>(VirtualMouseY());
  input.mouseDown = MouseButtonDown(1);
  input.wheel = MouseWheelDelta();
  return input;
}

}  // namespace

int main() {
  try {
    SetAppTitle("Tessarine widget gallery");
    OpenGraphics(1024, 768, 0, 30, 0, -1, -1);
    SetBlend(ALPHABLEND);
    TGalleryState state;
    while (!AppTerminate()) {
      Cls();
      GalleryFrame(state, SampleInput());
      EndInputFrame();
      Flip(-1);
    }
    return 0;
  } catch (const RuntimeError& error) {
    WriteStderrLine(error.what());
    return -1;
  }
}
