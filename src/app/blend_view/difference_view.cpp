/*
 * Computes the difference picture on the processor and keeps it in app.differenceView between
 * calls. DifferenceImage compares the faces' version numbers with the stored ones and, on a
 * mismatch, has AbsoluteDifference refill the kept pixmap.
 */
#include "app/blend_view/difference_view.h"

#include <cstdint>
#include <cstdlib>

#include "imaging/parallel.h"

namespace {

// A channel laid over black by alpha, rounded as the drawing layer's blend would.
inline int OverBlack(int channel, int alpha) { return (channel * alpha + 127) / 255; }

}  // namespace

void AbsoluteDifference(const TPixmap& a, const TPixmap& b, TPixmap& out) {
  const int width = out.width;
  ParallelBands(out.height, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const uint8_t* pa = a.Row(y);
      const uint8_t* pb = b.Row(y);
      uint8_t* po = out.Row(y);
      for (int x = 0; x < width; ++x, pa += 4, pb += 4, po += 4) {
        for (int c = 0; c < 3; ++c) {
          // OverBlack keeps both values within 0 to 255, so the result fits a byte: 200 at alpha
          // 128 becomes 100, and against an opaque 60 gives 40.
          po[c] = static_cast<uint8_t>(std::abs(OverBlack(pa[c], pa[3]) - OverBlack(pb[c], pb[3])));
        }
        po[3] = 255;
      }
    }
  });
}

std::shared_ptr<TImage> DifferenceImage(const std::array<std::shared_ptr<TImage>, kSlotCount>& faces) {
  if (!faces[0] || !faces[1]) return nullptr;
  const TPixmap& a = *faces[0]->pixmap;
  const TPixmap& b = *faces[1]->pixmap;
  // AbsoluteDifference walks both faces by the size of its output, so unequal sizes must stop
  // here.
  if (a.width != b.width || a.height != b.height) return nullptr;
  TDifferenceRendering& view = app.differenceView;
  bool current = view.image != nullptr;
  for (int s = 0; s < kSlotCount; ++s) {
    current = current && view.versions[s] == faces[s]->version;
  }
  if (current) return view.image;

  if (!view.pixmap || view.pixmap->width != a.width || view.pixmap->height != a.height) {
    view.pixmap = TPixmap::Create(a.width, a.height, TPixelFormat::RGBA8);
    // Without an image, the code below loads one from the new pixmap instead of refilling the old.
    view.image.reset();
  }
  AbsoluteDifference(a, b, *view.pixmap);
  if (view.image) {
    SetImagePixels(*view.image, *view.pixmap);
  } else {
    view.image = LoadImage(view.pixmap);
  }
  for (int s = 0; s < kSlotCount; ++s) view.versions[s] = faces[s]->version;
  return view.image;
}
