/*
 * Opens one GL window for the whole process, gives each test the same drawing state, and measures
 * what was drawn by reading pixels back.
 */
#include "support/gl_window.h"

#include <algorithm>

#include "platform/draw.h"
#include "platform/window.h"

void EnsureTestWindow() {
  static TDrawBackend* glBackend = nullptr;
  if (!glBackend) {
    OpenGraphics(1024, 768, 0, 30, 0, -1, -1);
    glBackend = &CurrentDrawBackend();
  }
  // A recording-backend test in the same process may have replaced the backend.
  SetDrawBackend(glBackend);
  // Runs after the GL backend is back in place, so that the clear lands in the window and not in a
  // recorder.
  SetDrawTargetSize(1024, 768);
  ResetDrawState();
  SetPolygonMode(POLYGON_MODE_FILL);
  Cls();
}

std::shared_ptr<TPixmap> GrabWindow() { return GrabPixmap(0, 0, 1024, 768); }

TLitBounds LitBounds(const TPixmap& pixmap) {
  // The bounds start inside out, so the first lit pixel sets all four, and right stays -1 when
  // there is none.
  int left = pixmap.width, top = pixmap.height, right = -1, bottom = -1;
  for (int y = 0; y < pixmap.height; ++y) {
    for (int x = 0; x < pixmap.width; ++x) {
      if (pixmap.ReadPixel(x, y) == kOpaqueBlack) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  // Both edges count: lit columns 3 to 5 give a width of 3.
  return {left, top, right - left + 1, bottom - top + 1};
}

int CountLit(const TPixmap& pixmap) {
  int count = 0;
  for (int y = 0; y < pixmap.height; ++y) {
    for (int x = 0; x < pixmap.width; ++x) count += pixmap.ReadPixel(x, y) != kOpaqueBlack;
  }
  return count;
}
