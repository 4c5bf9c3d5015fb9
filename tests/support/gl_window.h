#pragma once
// The real window for tests that draw on OpenGL (run them under xvfb-run), and a few
// helpers to read it back. The window is opened once per test process and stays
// open; every test starts from a cleared back buffer and fresh drawing state.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "imaging/pixmap.h"

// Opens the 1024 x 768 window the first time it is called (and puts its GL backend
// back if another test installed a different one), then resets the drawing state
// (colour white, alpha 1, solid blend, no transform, whole-window viewport, fill
// polygon mode) and clears the back buffer to opaque black.
void EnsureTestWindow();

// A test on the real window: SetUp calls EnsureTestWindow.
class GlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureTestWindow(); }
};

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// The whole back buffer as drawn so far.
std::shared_ptr<TPixmap> GrabWindow();

// The smallest rectangle holding every pixel that is not opaque black (width 0 when
// there is none), and how many such pixels there are.
struct TLitBounds {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const TLitBounds&) const = default;
};
TLitBounds LitBounds(const TPixmap& pixmap);
int CountLit(const TPixmap& pixmap);

// Channels of a 0xAARRGGBB pixel.
inline int Red(uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }
inline int Green(uint32_t argb) { return static_cast<int>((argb >> 8) & 0xFF); }
inline int Blue(uint32_t argb) { return static_cast<int>(argb & 0xFF); }
inline int Alpha(uint32_t argb) { return static_cast<int>(argb >> 24); }
