#include "app/blend.h"

#include <immintrin.h>

#include <cstring>
#include <vector>

#include "app/app_state.h"
#include "app/detail_view.h"
#include "app/difference_view.h"
#include "app/marks.h"
#include "platform/draw.h"
#include "platform/streams.h"

// This unit is built with floating-point contraction off: the coordinates must round
// exactly as the plain per-pixel formula does, or truncation would pick a neighbour.

namespace {

// Both row paths evaluate BilinearPoint's expression with the per-column factors u and
// 1 - u from tables and these per-row ones: the same operations in the same order, so
// the same roundings.
struct TRowFactors {
  float v;
  float oneMinusV;
};

// Copies the grab pixel at (px, py), or writes transparent when that lies outside.
// trunc(p) lies in [0, size) exactly when -1 < p < size; NaN fails both tests.
inline void CopySourcePixel(const TPixmap& grab, float px, float py, float fw, float fh, size_t bpp,
                            uint8_t* target) {
  if (px > -1.0f && px < fw && py > -1.0f && py < fh) {
    const uint8_t* source = grab.Row(static_cast<int>(py)) + static_cast<size_t>(static_cast<int>(px)) * bpp;
    std::memcpy(target, source, bpp);
  } else {
    std::memset(target, 0, bpp);
  }
}

// One destination row from column `from` on, pixel by pixel; any pixel format.
void RectifyRowPlain(const TPixmap& grab, const float* u, const float* oneMinusU, TRowFactors row,
                     const float (&q)[8], int from, uint8_t* target) {
  const size_t bpp = static_cast<size_t>(BytesPerPixel(grab.format));
  const float fw = static_cast<float>(grab.width);
  const float fh = static_cast<float>(grab.height);
  target += static_cast<size_t>(from) * bpp;
  for (int x = from; x < grab.width; ++x, target += bpp) {
    const float a = oneMinusU[x] * row.oneMinusV;
    const float b = u[x] * row.oneMinusV;
    const float c = u[x] * row.v;
    const float d = oneMinusU[x] * row.v;
    const float px = a * q[0] + b * q[2] + c * q[4] + d * q[6];
    const float py = a * q[1] + b * q[3] + c * q[5] + d * q[7];
    CopySourcePixel(grab, px, py, fw, fh, bpp, target);
  }
}

// Eight RGBA pixels at a time: the coordinates with the same separate multiplies and
// adds, the bounds as a mask, and one masked gather; masked-off lanes read nothing and
// come out 0. Returns the first column it left to the plain loop.
__attribute__((target("avx2"))) int RectifyRowAvx2(const TPixmap& grab, const float* u,
                                                   const float* oneMinusU, TRowFactors row,
                                                   const float (&q)[8], uint8_t* target) {
  const int width = grab.width;
  const __m256 v = _mm256_set1_ps(row.v);
  const __m256 oneMinusV = _mm256_set1_ps(row.oneMinusV);
  __m256 qv[8];
  for (int i = 0; i < 8; ++i) qv[i] = _mm256_set1_ps(q[i]);
  const __m256 below = _mm256_set1_ps(-1.0f);
  const __m256 fw = _mm256_set1_ps(static_cast<float>(width));
  const __m256 fh = _mm256_set1_ps(static_cast<float>(grab.height));
  const __m256i stride = _mm256_set1_epi32(grab.pitch / 4);
  const int* source = reinterpret_cast<const int*>(grab.pixels.data());
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256 uu = _mm256_loadu_ps(u + x);
    const __m256 omu = _mm256_loadu_ps(oneMinusU + x);
    const __m256 a = _mm256_mul_ps(omu, oneMinusV);
    const __m256 b = _mm256_mul_ps(uu, oneMinusV);
    const __m256 c = _mm256_mul_ps(uu, v);
    const __m256 d = _mm256_mul_ps(omu, v);
    const __m256 px = _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a, qv[0]), _mm256_mul_ps(b, qv[2])), _mm256_mul_ps(c, qv[4])),
        _mm256_mul_ps(d, qv[6]));
    const __m256 py = _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a, qv[1]), _mm256_mul_ps(b, qv[3])), _mm256_mul_ps(c, qv[5])),
        _mm256_mul_ps(d, qv[7]));
    const __m256 inside = _mm256_and_ps(
        _mm256_and_ps(_mm256_cmp_ps(px, below, _CMP_GT_OQ), _mm256_cmp_ps(px, fw, _CMP_LT_OQ)),
        _mm256_and_ps(_mm256_cmp_ps(py, below, _CMP_GT_OQ), _mm256_cmp_ps(py, fh, _CMP_LT_OQ)));
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_cvttps_epi32(py), stride),
                                           _mm256_cvttps_epi32(px));
    const __m256i pixels =
        _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), source, index, _mm256_castps_si256(inside), 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + static_cast<size_t>(x) * 4), pixels);
  }
  return x;
}

bool HasAvx2() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

}  // namespace

void Rectify(const TPixmap& grab, const std::array<float, 8>& corners, TPixmap& out, TRectifyKernel kernel) {
  const int width = grab.width;
  const int height = grab.height;
  const float fw = static_cast<float>(width);
  const float fh = static_cast<float>(height);
  float q[8];
  for (int k = 0; k < 4; ++k) {
    q[2 * k] = corners[2 * k] - static_cast<float>(kCanvasX);
    q[2 * k + 1] = corners[2 * k + 1] - static_cast<float>(kCanvasY);
  }

  // Column factors, kept between calls: the blend runs on every visit to the view.
  static thread_local std::vector<float> u, oneMinusU;
  u.resize(width);
  oneMinusU.resize(width);
  for (int x = 0; x < width; ++x) {
    u[x] = static_cast<float>(x) / fw;
    oneMinusU[x] = 1 - u[x];
  }

  // Whole RGBA rows whose offsets fit the gather's 32-bit indices take the wide path.
  const bool wide = kernel == TRectifyKernel::Fastest && HasAvx2() && grab.format == TPixelFormat::RGBA8 &&
                    grab.pitch == width * 4 && static_cast<int64_t>(width) * height < INT32_MAX;
  for (int y = 0; y < height; ++y) {
    const float v = static_cast<float>(y) / fh;
    const TRowFactors row{v, 1 - v};
    uint8_t* target = out.Row(y);
    const int done = wide ? RectifyRowAvx2(grab, u.data(), oneMinusU.data(), row, q, target) : 0;
    RectifyRowPlain(grab, u.data(), oneMinusU.data(), row, q, done, target);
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
  // The corners and pictures of this visit may differ from the last one's.
  InvalidateDetailView();
}

void DrawBlend() {
  const auto& faces = DetailViewActive() ? app.detail.images : app.warpedImages;
  SetColor(255, 255, 255);
  if (app.difference && !app.peeking) {
    SetAlpha(1);
    DrawImage(DifferenceImage(faces), kCanvasX, kCanvasY);
  } else {
    // A peek shows B alone while the mix leans to A, A alone otherwise; the mix itself
    // is left as it is, so letting go restores it exactly.
    const float mix = app.peeking ? (app.blendAmount < 0.5f ? 1.0f : 0.0f) : app.blendAmount;
    SetAlpha(mix);
    DrawImage(faces[1], kCanvasX, kCanvasY);
    SetAlpha(1 - mix);
    DrawImage(faces[0], kCanvasX, kCanvasY);
  }
  DrawMarks();
}
