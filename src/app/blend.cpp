#include "app/blend.h"

#include <cstring>
#include <vector>

#include "app/app_state.h"
#include "app/marks.h"
#include "platform/draw.h"
#include "platform/streams.h"

// This unit is built with floating-point contraction off: the coordinates must round
// exactly as the plain per-pixel formula does, or truncation would pick a neighbour.

namespace {

// Source coordinates of one destination row. Evaluates BilinearPoint's expression in
// the same order (so the same roundings) with the per-column and per-row factors taken
// from tables; the loop has no branches, so the compiler vectorises it.
void RowCoordinates(int width, float v, const float* u, const float* oneMinusU, const float (&q)[8],
                    float* sx, float* sy) {
  const float oneMinusV = 1 - v;
  for (int x = 0; x < width; ++x) {
    const float a = oneMinusU[x] * oneMinusV;
    const float b = u[x] * oneMinusV;
    const float c = u[x] * v;
    const float d = oneMinusU[x] * v;
    sx[x] = a * q[0] + b * q[2] + c * q[4] + d * q[6];
    sy[x] = a * q[1] + b * q[3] + c * q[5] + d * q[7];
  }
}

}  // namespace

void Rectify(const TPixmap& grab, const std::array<float, 8>& corners, TPixmap& out) {
  const int width = grab.width;
  const int height = grab.height;
  const size_t bpp = static_cast<size_t>(BytesPerPixel(grab.format));
  const float fw = static_cast<float>(width);
  const float fh = static_cast<float>(height);
  float q[8];
  for (int k = 0; k < 4; ++k) {
    q[2 * k] = corners[2 * k] - static_cast<float>(kCanvasX);
    q[2 * k + 1] = corners[2 * k + 1] - static_cast<float>(kCanvasY);
  }

  // Scratch rows kept between calls: the blend runs on every visit to the view.
  static thread_local std::vector<float> u, oneMinusU, sx, sy;
  u.resize(width);
  oneMinusU.resize(width);
  sx.resize(width);
  sy.resize(width);
  for (int x = 0; x < width; ++x) {
    u[x] = static_cast<float>(x) / fw;
    oneMinusU[x] = 1 - u[x];
  }

  for (int y = 0; y < height; ++y) {
    RowCoordinates(width, static_cast<float>(y) / fh, u.data(), oneMinusU.data(), q, sx.data(), sy.data());
    uint8_t* target = out.Row(y);
    for (int x = 0; x < width; ++x, target += bpp) {
      // trunc(p) lies in [0, size) exactly when -1 < p < size; NaN fails both tests.
      const float px = sx[x];
      const float py = sy[x];
      if (px > -1.0f && px < fw && py > -1.0f && py < fh) {
        const uint8_t* source = grab.Row(static_cast<int>(py)) + static_cast<size_t>(static_cast<int>(px)) * bpp;
        std::memcpy(target, source, bpp);
      } else {
        std::memset(target, 0, bpp);
      }
    }
  }
}

void MakeBlend() {
  WriteStdoutLine("makeblend");
  for (int s = 0; s < kSlotCount; ++s) {
    const auto& grab = app.canvasGrabs[s];
    auto& warped = app.warpedPixmaps[s];
    if (!grab) {
      warped.reset();
      continue;
    }
    // Every pixel is rewritten, so storage of the right shape is reused as it is.
    if (!warped || warped->width != grab->width || warped->height != grab->height ||
        warped->format != grab->format) {
      warped = grab->Copy();
    }
    Rectify(*grab, app.corners[s], *warped);
  }
  for (int s = 0; s < kSlotCount; ++s) {
    app.warpedImages[s] = app.warpedPixmaps[s] ? LoadImage(app.warpedPixmaps[s]) : nullptr;
  }
}

void DrawBlend() {
  SetColor(255, 255, 255);
  SetAlpha(app.blendAmount);
  DrawImage(app.warpedImages[1], kCanvasX, kCanvasY);
  SetAlpha(1 - app.blendAmount);
  DrawImage(app.warpedImages[0], kCanvasX, kCanvasY);
  DrawMarks();
}
