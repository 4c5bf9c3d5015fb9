#include "platform/mip_pyramid.h"

#include <algorithm>

#include "platform/parallel.h"

namespace {

// Level k + 1 from level k: each pixel the rounded mean of a 2 x 2 block, the block
// clamped at an odd far edge.
template <int Bpp>
void HalveRow(const uint8_t* top, const uint8_t* bottom, int sourceWidth, uint8_t* out, int width) {
  // Whole blocks first, in a loop simple enough to vectorise; then an odd last column.
  const int wholeBlocks = sourceWidth / 2;
  for (int x = 0; x < wholeBlocks; ++x) {
    for (int c = 0; c < Bpp; ++c) {
      const int left = 2 * x * Bpp + c, right = left + Bpp;
      out[x * Bpp + c] = static_cast<uint8_t>((top[left] + top[right] + bottom[left] + bottom[right] + 2) >> 2);
    }
  }
  if (wholeBlocks < width) {
    for (int c = 0; c < Bpp; ++c) {
      const int last = (sourceWidth - 1) * Bpp + c;
      out[wholeBlocks * Bpp + c] = static_cast<uint8_t>((2 * top[last] + 2 * bottom[last] + 2) >> 2);
    }
  }
}

void HalveInto(const TPixmap& source, TPixmap& target) {
  ParallelBands(target.height, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const uint8_t* top = source.Row(2 * y);
      const uint8_t* bottom = source.Row(std::min(2 * y + 1, source.height - 1));
      if (source.format == TPixelFormat::RGBA8) {
        HalveRow<4>(top, bottom, source.width, target.Row(y), target.width);
      } else {
        HalveRow<3>(top, bottom, source.width, target.Row(y), target.width);
      }
    }
  });
}

// A pixmap of the given shape, on recycled storage when there is some.
std::shared_ptr<TPixmap> ShapedPixmap(std::shared_ptr<TPixmap> recycled, int width, int height, TPixelFormat format) {
  auto pixmap = recycled && recycled.use_count() == 1 ? std::move(recycled) : std::make_shared<TPixmap>();
  pixmap->width = width;
  pixmap->height = height;
  pixmap->format = format;
  pixmap->pitch = width * BytesPerPixel(format);
  // Every byte is written by HalveInto; resize only keeps the length right.
  pixmap->pixels.resize(static_cast<size_t>(pixmap->pitch) * height);
  return pixmap;
}

}  // namespace

std::shared_ptr<TMipPyramid> BuildMipPyramid(std::shared_ptr<TPixmap> base, std::shared_ptr<TMipPyramid> recycled) {
  std::vector<std::shared_ptr<TPixmap>> spare;
  if (recycled && recycled.use_count() == 1) spare = std::move(recycled->levels);
  recycled.reset();

  auto pyramid = std::make_shared<TMipPyramid>();
  pyramid->levels.push_back(std::move(base));
  while (pyramid->levels.back()->width > 1 || pyramid->levels.back()->height > 1) {
    const TPixmap& above = *pyramid->levels.back();
    const size_t k = pyramid->levels.size();
    std::shared_ptr<TPixmap> reuse = k < spare.size() ? std::move(spare[k]) : nullptr;
    auto level = ShapedPixmap(std::move(reuse), (above.width + 1) / 2, (above.height + 1) / 2, above.format);
    HalveInto(above, *level);
    pyramid->levels.push_back(std::move(level));
  }
  return pyramid;
}

const TPixmap& LevelCovering(const TMipPyramid& pyramid, int width, int height) {
  const TPixmap* chosen = pyramid.levels.front().get();
  for (const auto& level : pyramid.levels) {
    if (level->width < width || level->height < height) break;
    chosen = level.get();
  }
  return *chosen;
}
