#include "app/blend_view/detail_view.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/app_state.h"
#include "imaging/parallel.h"
#include "platform/image.h"

namespace {

// Sub-pixel weights in 1/256ths, as graphics hardware filters.
constexpr int kWeightOne = 256;
// The level of detail is chosen once per span of this many pixels: the footprint of a
// screen pixel changes slowly across a view, and this keeps the logarithm out of the
// inner loop.
constexpr int kSpan = 32;

// Four 8-bit channels packed in a word, blended as (a (256 - f) + b f) / 256 per channel.
// Each channel's product fits in 16 bits, so two channels share one multiplication.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
  const uint32_t g = kWeightOne - f;
  const uint32_t redBlue = (((a & 0xFF00FFu) * g + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
  const uint32_t greenAlpha = (((a >> 8) & 0xFF00FFu) * g + ((b >> 8) & 0xFF00FFu) * f) & 0xFF00FF00u;
  return redBlue | greenAlpha;
}

// A pixel's bytes in memory order (R, G, B, A) as a little-endian word; RGB8 is opaque.
// (Three bytes are put together by hand: copied into a word on the stack they would
// cost a store-forwarding stall per fetch.)
template <int Bpp>
inline uint32_t Fetch(const uint8_t* row, int x) {
  const uint8_t* p = row + static_cast<size_t>(x) * Bpp;
  if constexpr (Bpp == 4) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
  } else {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | 0xFF000000u;
  }
}

// Positions inside a span are stepped in 16.16 fixed point: exact at the span's ends
// (the mapping is evaluated there), linear in between, which is exact for the bilinear
// mapping and off by well under a tenth of a screen pixel for any perspective a camera
// gives (about 0.04 at a 10 degree tilt, less when zoomed in). A lens bends a span by
// about as little: at most 0.06 screen pixel for |k1| = 0.05 at 1x, at any resolution
// (the terms are relative to the photo's size), and by the square of the zoom less when
// zoomed in.
constexpr int kFractionBits = 16;
constexpr int64_t kFixedOne = int64_t{1} << kFractionBits;
constexpr int64_t kFixedHalf = kFixedOne / 2;
// Far beyond any picture, but small enough that stepping cannot overflow.
constexpr double kFixedLimit = 1 << 24;

// A position that is not a number (beyond where a lens folds) counts as far outside.
int64_t ToFixed(double value) {
  const double limited = value > -kFixedLimit ? std::min(value, kFixedLimit) : -kFixedLimit;
  return static_cast<int64_t>(std::llround(limited * kFixedOne));
}

// Bilinear sample of one level at a fixed-point position in that level's pixels (centres
// at integers), edges clamped.
template <int Bpp>
inline uint32_t SampleLevel(const TPixmap& level, int64_t lx, int64_t ly) {
  const int fx = static_cast<int>(lx >> kFractionBits), fy = static_cast<int>(ly >> kFractionBits);
  const uint32_t wx = static_cast<uint32_t>(lx >> (kFractionBits - 8)) & 0xFFu;
  const uint32_t wy = static_cast<uint32_t>(ly >> (kFractionBits - 8)) & 0xFFu;
  const int x0 = std::clamp(fx, 0, level.width - 1), x1 = std::clamp(fx + 1, 0, level.width - 1);
  const uint8_t* top = level.Row(std::clamp(fy, 0, level.height - 1));
  const uint8_t* bottom = level.Row(std::clamp(fy + 1, 0, level.height - 1));
  return Lerp(Lerp(Fetch<Bpp>(top, x0), Fetch<Bpp>(top, x1), wx), Lerp(Fetch<Bpp>(bottom, x0), Fetch<Bpp>(bottom, x1), wx), wy);
}

// The same where all four taps are known to lie inside the level: no clamping.
template <int Bpp>
inline uint32_t SampleInterior(const TPixmap& level, int64_t lx, int64_t ly) {
  const uint32_t wx = static_cast<uint32_t>(lx >> (kFractionBits - 8)) & 0xFFu;
  const uint32_t wy = static_cast<uint32_t>(ly >> (kFractionBits - 8)) & 0xFFu;
  const uint8_t* top = level.Row(static_cast<int>(ly >> kFractionBits));
  const uint8_t* bottom = top + level.pitch;
  const int x = static_cast<int>(lx >> kFractionBits);
  return Lerp(Lerp(Fetch<Bpp>(top, x), Fetch<Bpp>(top, x + 1), wx), Lerp(Fetch<Bpp>(bottom, x), Fetch<Bpp>(bottom, x + 1), wx), wy);
}

// A level-0 fixed-point position in level k: (p + 1/2) / 2^k - 1/2.
inline int64_t InLevel(int64_t p, int level) { return ((p + kFixedHalf) >> level) - kFixedHalf; }

// Whether level-0 positions p and q (the ends of a straight run) and everything between
// have all four taps of `level` inside it, with a pixel to spare on the right: the wide
// kernel reads a whole word at a three-byte pixel.
bool RunIsInterior(const TPixmap& level, int index, int64_t px, int64_t py, int64_t qx, int64_t qy) {
  const int64_t maxX = static_cast<int64_t>(level.width - 2) * kFixedOne;
  const int64_t maxY = static_cast<int64_t>(level.height - 1) * kFixedOne;
  auto inside = [&](int64_t x, int64_t y) {
    const int64_t lx = InLevel(x, index), ly = InLevel(y, index);
    return lx >= 0 && lx < maxX && ly >= 0 && ly < maxY;
  };
  return inside(px, py) && inside(qx, qy);
}

// One row of the mapping: its plane part along the row, then the lens.
struct TRowLine {
  TVec2 n0, n1;  // numerator n0 + n1 x
  double d0, d1;  // denominator d0 + d1 x
  const TLens* lens;
  TVec2 At(double x) const {
    const double d = d0 + d1 * x;
    const TVec2 pinhole{(n0.x + n1.x * x) / d, (n0.y + n1.y * x) / d};
    if (lens->IsNone()) return pinhole;
    const TLensPoint picture = lens->Distort({pinhole.x, pinhole.y});
    return {picture.x, picture.y};
  }
};

TRowLine RowLine(const TPictureMapping& mapping, double y) {
  const TPlaneMapping& m = mapping.plane;
  return {{m.n0.x + m.ny.x * y, m.n0.y + m.ny.y * y},
          {m.nx.x + m.nxy.x * y, m.nx.y + m.nxy.y * y},
          m.d0 + m.dy * y,
          m.dx,
          &mapping.lens};
}

double Distance(TVec2 a, TVec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Which mip level a footprint of `footprint` level-0 pixels per screen pixel samples,
// fractional between two levels. The plain log2 would still give the full-resolution
// level a share while each screen pixel covers up to two picture pixels, and that share
// aliases the finest detail (one-pixel traces come out as bands); this leans towards the
// coarser level, reaching log2 + 1/2 by a footprint of sqrt(2), and stays exactly 0 for
// magnified views.
double LevelOfDetail(double footprint) {
  if (!(footprint > 1)) return 0.0;
  const double octaves = std::log2(footprint);
  return std::min(2 * octaves, octaves + 0.5);
}

// Eight pixels at a time where the processor has AVX2: the same fixed-point weights and
// the same packed-channel blend as Lerp, with gathered taps, so the same bits.
__attribute__((target("avx2"))) inline __m256i LerpX8(__m256i a, __m256i b, __m256i f) {
  const __m256i redBlueMask = _mm256_set1_epi32(0xFF00FF);
  const __m256i g = _mm256_sub_epi32(_mm256_set1_epi32(kWeightOne), f);
  const __m256i redBlue = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(a, redBlueMask), g),
                                           _mm256_mullo_epi32(_mm256_and_si256(b, redBlueMask), f));
  const __m256i greenAlpha =
      _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(a, 8), redBlueMask), g),
                       _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(b, 8), redBlueMask), f));
  return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(redBlue, 8), redBlueMask),
                         _mm256_andnot_si256(redBlueMask, greenAlpha));
}

template <int Bpp>
__attribute__((target("avx2"))) inline __m256i GatherX8(const uint8_t* base, __m256i offset) {
  const __m256i word = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), offset, 1);
  if constexpr (Bpp == 4) return word;
  return _mm256_or_si256(_mm256_and_si256(word, _mm256_set1_epi32(0xFFFFFF)), _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

// Level positions in 24.8 fixed point (whole pixels and the 8-bit weight), all taps inside.
template <int Bpp>
__attribute__((target("avx2"))) inline __m256i SampleInteriorX8(const TPixmap& level, const int32_t* lx, const int32_t* ly) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lx));
  const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ly));
  const __m256i weightMask = _mm256_set1_epi32(0xFF);
  const __m256i wx = _mm256_and_si256(x, weightMask), wy = _mm256_and_si256(y, weightMask);
  const __m256i pitch = _mm256_set1_epi32(level.pitch);
  const __m256i topLeft = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(y, 8), pitch),
                                           _mm256_mullo_epi32(_mm256_srai_epi32(x, 8), _mm256_set1_epi32(Bpp)));
  const __m256i bottomLeft = _mm256_add_epi32(topLeft, pitch);
  const __m256i right = _mm256_set1_epi32(Bpp);
  const uint8_t* base = level.pixels.data();
  const __m256i top = LerpX8(GatherX8<Bpp>(base, topLeft), GatherX8<Bpp>(base, _mm256_add_epi32(topLeft, right)), wx);
  const __m256i bottom =
      LerpX8(GatherX8<Bpp>(base, bottomLeft), GatherX8<Bpp>(base, _mm256_add_epi32(bottomLeft, right)), wx);
  return LerpX8(top, bottom, wy);
}

// One whole interior span of kSpan pixels.
template <int Bpp>
__attribute__((target("avx2"))) void InteriorSpanX8(const TPixmap& fine, const TPixmap& coarse, int level,
                                                    uint32_t coarseWeight, int64_t px, int64_t py, int64_t stepX,
                                                    int64_t stepY, uint8_t* pixel) {
  alignas(32) int32_t fx[kSpan], fy[kSpan], cx[kSpan], cy[kSpan];
  for (int i = 0; i < kSpan; ++i, px += stepX, py += stepY) {
    fx[i] = static_cast<int32_t>(InLevel(px, level) >> 8);
    fy[i] = static_cast<int32_t>(InLevel(py, level) >> 8);
    if (coarseWeight > 0) {
      cx[i] = static_cast<int32_t>(InLevel(px, level + 1) >> 8);
      cy[i] = static_cast<int32_t>(InLevel(py, level + 1) >> 8);
    }
  }
  for (int i = 0; i < kSpan; i += 8) {
    __m256i colour = SampleInteriorX8<Bpp>(fine, fx + i, fy + i);
    if (coarseWeight > 0) {
      colour = LerpX8(colour, SampleInteriorX8<Bpp>(coarse, cx + i, cy + i), _mm256_set1_epi32(static_cast<int>(coarseWeight)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixel + static_cast<size_t>(i) * 4), colour);
  }
}

bool HasAvx2() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

template <int Bpp>
void RenderRows(const TMipPyramid& picture, const TPictureMapping& mapping, TPixmap& out, int firstRow, int endRow,
                bool wide) {
  const TPixmap& base = picture.Base();
  // Inside the picture: -1/2 <= p < size - 1/2 on both axes.
  const int64_t limitX = static_cast<int64_t>(base.width) * kFixedOne - kFixedHalf;
  const int64_t limitY = static_cast<int64_t>(base.height) * kFixedOne - kFixedHalf;
  const int lastLevel = static_cast<int>(picture.levels.size()) - 1;
  // Where the spans' ends fall along a row, and along the next row for the footprint:
  // each row's ends are the next row's, so the mapping (a lens's distortion above all) is
  // worked out once per span, not three times.
  const int spans = (out.width + kSpan - 1) / kSpan;
  std::vector<TVec2> ends(static_cast<size_t>(spans) + 1), nextEnds(ends.size());
  auto spanEnds = [&](double y, std::vector<TVec2>& into) {
    const TRowLine row = RowLine(mapping, y);
    for (int k = 0; k < spans; ++k) into[static_cast<size_t>(k)] = row.At(k * kSpan);
    into.back() = row.At(out.width);
  };
  spanEnds(firstRow, nextEnds);
  for (int y = firstRow; y < endRow; ++y) {
    const TRowLine row = RowLine(mapping, y);
    std::swap(ends, nextEnds);
    spanEnds(y + 1.0, nextEnds);
    uint8_t* target = out.Row(y);
    for (int spanStart = 0; spanStart < out.width; spanStart += kSpan) {
      const int count = std::min(kSpan, out.width - spanStart);
      const size_t span = static_cast<size_t>(spanStart / kSpan);
      const TVec2 start = ends[span];
      const TVec2 end = ends[span + 1];
      // The footprint of one screen pixel in level-0 pixels, the larger of its two sides.
      const double footprint = std::max(Distance(end, start) / count, Distance(nextEnds[span], start));
      const double detail = LevelOfDetail(footprint);
      const int level = std::min(static_cast<int>(detail), lastLevel);
      const uint32_t coarseWeight = level < lastLevel ? static_cast<uint32_t>((detail - level) * kWeightOne) : 0;
      const TPixmap& fine = *picture.levels[static_cast<size_t>(level)];
      const TPixmap& coarse = *picture.levels[static_cast<size_t>(std::min(level + 1, lastLevel))];
      // A mapping that folds over (denominator not positive, or beyond where the lens
      // turns back) shows nothing there.
      const bool folded = !(row.d0 + row.d1 * spanStart > 0) || !(row.d0 + row.d1 * (spanStart + count) > 0) ||
                          !std::isfinite(start.x + start.y + end.x + end.y);
      int64_t px = ToFixed(start.x), py = ToFixed(start.y);
      const int64_t stepX = (ToFixed(end.x) - px) / count, stepY = (ToFixed(end.y) - py) / count;
      uint8_t* pixel = target + static_cast<size_t>(spanStart) * 4;
      // Most spans lie well inside the picture: they skip the tests and the clamping.
      const int64_t lastX = px + stepX * (count - 1), lastY = py + stepY * (count - 1);
      if (!folded && RunIsInterior(fine, level, px, py, lastX, lastY) &&
          (coarseWeight == 0 || RunIsInterior(coarse, level + 1, px, py, lastX, lastY))) {
        if (wide && count == kSpan) {
          InteriorSpanX8<Bpp>(fine, coarse, level, coarseWeight, px, py, stepX, stepY, pixel);
          continue;
        }
        for (int i = 0; i < count; ++i, px += stepX, py += stepY, pixel += 4) {
          uint32_t colour = SampleInterior<Bpp>(fine, InLevel(px, level), InLevel(py, level));
          if (coarseWeight > 0) {
            colour = Lerp(colour, SampleInterior<Bpp>(coarse, InLevel(px, level + 1), InLevel(py, level + 1)), coarseWeight);
          }
          std::memcpy(pixel, &colour, 4);
        }
        continue;
      }
      for (int i = 0; i < count; ++i, px += stepX, py += stepY, pixel += 4) {
        uint32_t colour = 0;
        if (!folded && px >= -kFixedHalf && px < limitX && py >= -kFixedHalf && py < limitY) {
          colour = SampleLevel<Bpp>(fine, InLevel(px, level), InLevel(py, level));
          if (coarseWeight > 0) {
            colour = Lerp(colour, SampleLevel<Bpp>(coarse, InLevel(px, level + 1), InLevel(py, level + 1)), coarseWeight);
          }
        }
        std::memcpy(pixel, &colour, 4);
      }
    }
  }
}

}  // namespace

TOrientation SlotOrientation(int s) { return {app.flipX[s], app.flipY[s], app.rotationIndex[s]}; }

TAffine2 SlotCanvasToPicture(int s) {
  const TPixmap& base = app.fullPictures[s]->Base();
  return PictureToCanvas(SlotOrientation(s), base.width, base.height, CanvasWidth(), CanvasHeight()).Inverse();
}

void RenderDetail(const TMipPyramid& picture, const TPictureMapping& screenToPicture, TPixmap& out, TRenderKernel kernel) {
  // The wide kernel's gathers take 32-bit byte offsets.
  const bool wide = kernel == TRenderKernel::Fastest && HasAvx2() && picture.Base().pixels.size() < INT32_MAX;
  ParallelBands(out.height, [&](int begin, int end) {
    if (picture.Base().format == TPixelFormat::RGBA8) {
      RenderRows<4>(picture, screenToPicture, out, begin, end, wide);
    } else {
      RenderRows<3>(picture, screenToPicture, out, begin, end, wide);
    }
  });
}

TCanvasLens SlotCanvasLens(int s) {
  const TPixmap& base = app.fullPictures[s]->Base();
  return {SlotCanvasToPicture(s), TLens(app.lensTerms[s], base.width, base.height)};
}

TPictureMapping SlotRectangleToPicture(int s, bool& perspectiveUsed) {
  return HandlesToPicture(app.corners[s], SlotCanvasLens(s), CanvasWidth(), CanvasHeight(), app.perspective != 0,
                          perspectiveUsed);
}

TPictureMapping SlotScreenToPicture(int s, bool& perspectiveUsed) {
  // Screen pixel x shows rectangle position topLeft + (x + 1/2) / zoom - 1/2.
  const TBlendView& view = app.blendView;
  const double scale = 1 / view.Zoom();
  return SlotRectangleToPicture(s, perspectiveUsed)
      .AfterScaling(scale, view.topLeft.x + 0.5 * scale - 0.5, scale, view.topLeft.y + 0.5 * scale - 0.5);
}

bool DetailViewActive() {
  const bool lens = !app.lensTerms[0].IsNone() || !app.lensTerms[1].IsNone();
  return (!app.blendView.IsClassic() || app.perspective != 0 || lens) && app.fullPictures[0] && app.fullPictures[1];
}

void InvalidateDetailView() { app.detail.valid = false; }

void UpdateDetailView() {
  TDetailRendering& detail = app.detail;
  if (!DetailViewActive()) return;
  const TBlendView& view = app.blendView;
  if (detail.valid && detail.perspective == app.perspective && detail.lens == app.lensTerms &&
      detail.view.zoomStep == view.zoomStep &&
      detail.view.topLeft.x == view.topLeft.x && detail.view.topLeft.y == view.topLeft.y) {
    return;
  }
  for (int s = 0; s < kSlotCount; ++s) {
    bool perspectiveUsed = false;
    const TPictureMapping mapping = SlotScreenToPicture(s, perspectiveUsed);
    auto& pixmap = detail.pixmaps[s];
    if (!pixmap || pixmap->width != CanvasWidth() || pixmap->height != CanvasHeight()) {
      pixmap = TPixmap::Create(CanvasWidth(), CanvasHeight(), TPixelFormat::RGBA8);
    }
    RenderDetail(*app.fullPictures[s], mapping, *pixmap);
    if (detail.images[s]) {
      SetImagePixels(*detail.images[s], *pixmap);
    } else {
      detail.images[s] = LoadImage(pixmap);
    }
  }
  detail.valid = true;
  detail.view = view;
  detail.perspective = app.perspective;
  detail.lens = app.lensTerms;
}

std::string PerspectiveFallbackMessage() {
  if (!app.perspective) return "";
  std::string slots;
  int count = 0;
  for (int s = 0; s < kSlotCount; ++s) {
    bool perspectiveUsed = false;
    const TCanvasLens lens = app.fullPictures[s] ? SlotCanvasLens(s) : TCanvasLens{};
    HandlesToPicture(app.corners[s], lens, CanvasWidth(), CanvasHeight(), true, perspectiveUsed);
    if (perspectiveUsed) continue;
    slots += (count++ == 0 ? "" : " and ") + app.tabNames[s];
  }
  if (count == 0) return "";
  return "No perspective for " + slots + (count == 1 ? ": its" : ": their") + " handles form no convex shape";
}
