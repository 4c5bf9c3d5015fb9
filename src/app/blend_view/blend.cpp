#include "app/blend_view/blend.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/app_state.h"
#include "app/blend_view/detail_view.h"
#include "app/blend_view/difference_view.h"
#include "app/blend_view/marks.h"
#include "imaging/parallel.h"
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

// The lanes of `lanes` whose offsets `index` lie in the 32 grab pixels from offset
// `start` go into `pixels`; returns the lanes left for another window or the gather.
// A window that would run past the grab's last pixel takes none.
__attribute__((target("avx512f"))) __mmask16 FetchWindow(const int* source, uint32_t lastWindow,
                                                        __mmask16 lanes, __m512i index, uint32_t start,
                                                        __m512i& pixels) {
  if (start > lastWindow) return lanes;
  const __m512i offset = _mm512_sub_epi32(index, _mm512_set1_epi32(static_cast<int>(start)));
  const __mmask16 near = _mm512_mask_cmplt_epu32_mask(lanes, offset, _mm512_set1_epi32(32));
  const __m512i low = _mm512_loadu_si512(source + start);
  const __m512i high = _mm512_loadu_si512(source + start + 16);
  pixels = _mm512_mask_mov_epi32(pixels, near, _mm512_permutex2var_epi32(low, offset, high));
  return lanes & static_cast<__mmask16>(~near);
}

// The gather of the lanes no window took. Kept out of line: inlined, the compiler runs
// it on every step, with no lanes as often as not, and a gather costs its time even then.
__attribute__((target("avx512f"), noinline)) __m512i GatherLanes(const int* source, __mmask16 lanes,
                                                                __m512i index, __m512i pixels) {
  return _mm512_mask_i32gather_epi32(pixels, lanes, index, source, 4);
}

// Where a quadrilateral's rows read the grab: whether the windows pay off, and where a
// step's first window starts, counted back from its first lane's offset.
struct TWindowing {
  bool on;
  uint32_t back;
};

// Sixteen RGBA pixels at a time, with the same coordinates and bounds as the AVX2 path.
// A gather costs about a cycle per pixel here, more than the arithmetic, while a step's
// sixteen source pixels nearly always lie a few pixels apart on one row of the grab, or
// on two for a step that crosses a row: so 32 pixels from the first lane's offset (or
// up to it, where offsets fall along the row), and the same on the rows above and below,
// are fetched by two plain loads and a permute each, and only lanes none of them holds
// are gathered. The windows are guesses; which lanes they hold is checked exactly.
// Does the whole row; returns its width.
__attribute__((target("avx512f"))) int RectifyRowAvx512(const TPixmap& grab, const float* u,
                                                       const float* oneMinusU, TRowFactors row,
                                                       const float (&q)[8], TWindowing windowing,
                                                       uint8_t* target) {
  const int width = grab.width;
  const __m512 v = _mm512_set1_ps(row.v);
  const __m512 oneMinusV = _mm512_set1_ps(row.oneMinusV);
  __m512 qv[8];
  for (int i = 0; i < 8; ++i) qv[i] = _mm512_set1_ps(q[i]);
  const __m512 below = _mm512_set1_ps(-1.0f);
  const __m512 fw = _mm512_set1_ps(static_cast<float>(width));
  const __m512 fh = _mm512_set1_ps(static_cast<float>(grab.height));
  const uint32_t rowStride = static_cast<uint32_t>(grab.pitch / 4);
  const __m512i stride = _mm512_set1_epi32(static_cast<int>(rowStride));
  const int* source = reinterpret_cast<const int*>(grab.pixels.data());
  // The last offset a window may start at and still end inside the grab.
  const uint32_t lastWindow = static_cast<uint32_t>(static_cast<int64_t>(width) * grab.height - 32);
  for (int x = 0; x < width; x += 16) {
    // The row's last few columns are the first lanes of a masked step (the column
    // factors run on to a whole step). Only that store is masked: a masked memory
    // access costs more, much more where its unused part reaches another page.
    const bool whole = width - x >= 16;
    const __mmask16 columns = whole ? 0xFFFF : static_cast<__mmask16>((1u << (width - x)) - 1);
    const __m512 uu = _mm512_loadu_ps(u + x);
    const __m512 omu = _mm512_loadu_ps(oneMinusU + x);
    const __m512 a = _mm512_mul_ps(omu, oneMinusV);
    const __m512 b = _mm512_mul_ps(uu, oneMinusV);
    const __m512 c = _mm512_mul_ps(uu, v);
    const __m512 d = _mm512_mul_ps(omu, v);
    const __m512 px = _mm512_add_ps(
        _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(a, qv[0]), _mm512_mul_ps(b, qv[2])), _mm512_mul_ps(c, qv[4])),
        _mm512_mul_ps(d, qv[6]));
    const __m512 py = _mm512_add_ps(
        _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(a, qv[1]), _mm512_mul_ps(b, qv[3])), _mm512_mul_ps(c, qv[5])),
        _mm512_mul_ps(d, qv[7]));
    const __mmask16 inside = columns & _mm512_cmp_ps_mask(px, below, _CMP_GT_OQ) &
                             _mm512_cmp_ps_mask(px, fw, _CMP_LT_OQ) & _mm512_cmp_ps_mask(py, below, _CMP_GT_OQ) &
                             _mm512_cmp_ps_mask(py, fh, _CMP_LT_OQ);
    const __m512i index =
        _mm512_add_epi32(_mm512_mullo_epi32(_mm512_cvttps_epi32(py), stride), _mm512_cvttps_epi32(px));
    __m512i pixels = _mm512_setzero_si512();
    __mmask16 left = inside;
    if (windowing.on && left) {
      // Offsets wrap around as unsigned numbers, so a window off either end of the grab
      // fails FetchWindow's bounds test instead of reading.
      const uint32_t start = static_cast<uint32_t>(_mm512_cvtsi512_si32(index)) - windowing.back;
      left = FetchWindow(source, lastWindow, left, index, start, pixels);
      if (left) left = FetchWindow(source, lastWindow, left, index, start + rowStride, pixels);
      if (left) left = FetchWindow(source, lastWindow, left, index, start - rowStride, pixels);
    }
    if (left) pixels = GatherLanes(source, left, index, pixels);
    if (whole) {
      _mm512_storeu_si512(target + static_cast<size_t>(x) * 4, pixels);
    } else {
      _mm512_mask_storeu_epi32(target + static_cast<size_t>(x) * 4, columns, pixels);
    }
  }
  return width;
}

bool HasAvx2() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

bool HasAvx512() {
  static const bool available = __builtin_cpu_supports("avx512f");
  return available;
}

// One picture's rectification, set up once and then done in bands of rows on any
// threads: each row depends on nothing but the grab and its own number.
class TRectifier {
 public:
  TRectifier(const TPixmap& grab, const std::array<float, 8>& corners, TPixmap& out, TRectifyKernel kernel)
      : grab_(grab),
        out_(out),
        u_(ColumnFactorCount(grab.width)),
        oneMinusU_(ColumnFactorCount(grab.width)) {
    const int width = grab.width;
    for (int k = 0; k < 4; ++k) {
      q_[2 * k] = corners[2 * k] - static_cast<float>(kCanvasX);
      q_[2 * k + 1] = corners[2 * k + 1] - static_cast<float>(kCanvasY);
    }
    const float fw = static_cast<float>(width);
    for (int x = 0; x < width; ++x) {
      u_[x] = static_cast<float>(x) / fw;
      oneMinusU_[x] = 1 - u_[x];
    }
    // Whole RGBA rows whose offsets fit the gather's 32-bit indices take a wide path.
    const bool wideRows = grab.format == TPixelFormat::RGBA8 && grab.pitch == width * 4 &&
                          static_cast<int64_t>(width) * grab.height < INT32_MAX;
    kernel_ = wideRows && RectifyKernelRuns(kernel) ? kernel : TRectifyKernel::Plain;
    if (kernel_ == TRectifyKernel::Fastest) {
      kernel_ = HasAvx512() ? TRectifyKernel::Avx512 : HasAvx2() ? TRectifyKernel::Avx2 : TRectifyKernel::Plain;
    }
    // Windows pay off while sixteen pixels of a row read from at most two rows of the
    // grab, within 32 pixels: a quadrilateral not turned far from the canvas's axes, on
    // a grab that holds a window. Where its top and bottom edges run right to left,
    // offsets fall along a row.
    const float rise = std::max(std::abs(q_[3] - q_[1]), std::abs(q_[5] - q_[7]));
    const float run = std::max(std::abs(q_[2] - q_[0]), std::abs(q_[4] - q_[6]));
    windowing_.on = rise * 16 <= fw && run <= 1.5f * fw && static_cast<int64_t>(width) * grab.height >= 32;
    windowing_.back = (q_[2] - q_[0]) + (q_[4] - q_[6]) < 0 ? 31 : 0;
  }

  int Height() const { return grab_.height; }

  void Rows(int begin, int end) const {
    const float fh = static_cast<float>(grab_.height);
    for (int y = begin; y < end; ++y) {
      const float v = static_cast<float>(y) / fh;
      const TRowFactors row{v, 1 - v};
      uint8_t* target = out_.Row(y);
      int done = 0;
      if (kernel_ == TRectifyKernel::Avx512) {
        done = RectifyRowAvx512(grab_, u_.data(), oneMinusU_.data(), row, q_, windowing_, target);
      } else if (kernel_ == TRectifyKernel::Avx2) {
        done = RectifyRowAvx2(grab_, u_.data(), oneMinusU_.data(), row, q_, target);
      }
      RectifyRowPlain(grab_, u_.data(), oneMinusU_.data(), row, q_, done, target);
    }
  }

 private:
  const TPixmap& grab_;
  TPixmap& out_;
  float q_[8];
  // Per-column factors, run on to a whole step of the widest kernel.
  static size_t ColumnFactorCount(int width) { return static_cast<size_t>(width + 15) / 16 * 16; }
  std::vector<float> u_, oneMinusU_;
  TRectifyKernel kernel_;              // never Fastest: the one this processor runs
  TWindowing windowing_;
};

}  // namespace

bool RectifyKernelRuns(TRectifyKernel kernel) {
  switch (kernel) {
    case TRectifyKernel::Avx512:
      return HasAvx512();
    case TRectifyKernel::Avx2:
      return HasAvx2();
    case TRectifyKernel::Fastest:
    case TRectifyKernel::Plain:
      return true;
  }
  return false;
}

void Rectify(const TPixmap& grab, const std::array<float, 8>& corners, TPixmap& out, TRectifyKernel kernel) {
  const TRectifier rectifier(grab, corners, out, kernel);
  rectifier.Rows(0, rectifier.Height());
}

void MakeBlend(int maxThreads) {
  WriteStdoutLine("makeblend");
  std::vector<TRectifier> slots;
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
    slots.emplace_back(*grab, app.corners[s], *warped, TRectifyKernel::Fastest);
  }
  // The rows of both pictures, one after the other, shared out in bands: one start of
  // the threads for the whole blend.
  int rows = 0;
  for (const TRectifier& slot : slots) rows += slot.Height();
  ParallelBands(
      rows,
      [&slots](int begin, int end) {
        int first = 0;  // the band's rows counted from the first picture's first row
        for (const TRectifier& slot : slots) {
          const int from = std::max(begin - first, 0), to = std::min(end - first, slot.Height());
          if (from < to) slot.Rows(from, to);
          first += slot.Height();
        }
      },
      maxThreads);
  // The images draw the warped pixmaps themselves: copying 2.3 MB twice per visit
  // would cost as much again as rectifying on both cores.
  for (int s = 0; s < kSlotCount; ++s) {
    app.warpedImages[s] = app.warpedPixmaps[s] ? LoadImageSharingPixmap(app.warpedPixmaps[s]) : nullptr;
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
