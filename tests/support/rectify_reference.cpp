/*
 * Fills each output pixel from the grab pixel that its place between the four corners maps to,
 * giving a slow but plain result to compare against.
 */
#include "support/rectify_reference.h"

#include "app/app_state.h"
#include "app/images/corners.h"

void RectifyReference(const TPixmap& grab, const std::array<float, 8>& c, TPixmap& out) {
  const int w = grab.width;
  const int h = grab.height;
  // The corners come in window pixels, while the grab starts at the canvas origin.
  const float ox = kCanvasX;
  const float oy = kCanvasY;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(w);
      const float v = static_cast<float>(y) / static_cast<float>(h);
      const auto p = BilinearPoint(u, v, c[0] - ox, c[1] - oy, c[2] - ox, c[3] - oy, c[4] - ox, c[5] - oy,
                                   c[6] - ox, c[7] - oy);
      // The cast below truncates towards zero, so -0.5 still reads column 0, while -1.0 is outside
      // and writes 0.
      const bool inside = p[0] > -1.0f && p[0] < static_cast<float>(w) && p[1] > -1.0f &&
                          p[1] < static_cast<float>(h);
      out.WritePixel(x, y, inside ? grab.ReadPixel(static_cast<int>(p[0]), static_cast<int>(p[1])) : 0u);
    }
  }
}
