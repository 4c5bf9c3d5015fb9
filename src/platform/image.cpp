#include "platform/image.h"

#include <algorithm>
#include <atomic>

uint64_t NewImageVersion() {
  static std::atomic<uint64_t> lastVersion{0};
  return ++lastVersion;
}

int ResolveImageFlags(int flags) { return flags == DEFAULT_IMAGE_FLAGS ? (FILTEREDIMAGE | MASKEDIMAGE) : flags; }

std::shared_ptr<TImage> CreateImage(int width, int height, int, int flags) {
  auto image = std::make_shared<TImage>();
  image->width = width;
  image->height = height;
  image->flags = ResolveImageFlags(flags) | DYNAMICIMAGE;
  image->pixmap = TPixmap::Create(width, height, TPixelFormat::RGBA8);
  return image;
}

std::shared_ptr<TImage> LoadImage(const std::shared_ptr<TPixmap>& pixmap, int flags) {
  if (!pixmap || pixmap->width <= 0 || pixmap->height <= 0) return nullptr;
  auto image = std::make_shared<TImage>();
  image->width = pixmap->width;
  image->height = pixmap->height;
  image->flags = ResolveImageFlags(flags);
  SetImagePixels(*image, *pixmap);
  return image;
}

std::shared_ptr<TImage> LoadImageSharingPixmap(const std::shared_ptr<TPixmap>& pixmap, int flags) {
  // The mask never changes a pixmap that has an alpha channel, so the shared pixels
  // are exactly those LoadImage would copy.
  if (!pixmap || pixmap->format != TPixelFormat::RGBA8) return LoadImage(pixmap, flags);
  if (pixmap->width <= 0 || pixmap->height <= 0) return nullptr;
  auto image = std::make_shared<TImage>();
  image->pixmap = pixmap;
  image->width = pixmap->width;
  image->height = pixmap->height;
  image->flags = ResolveImageFlags(flags);
  return image;
}

void SetImagePixels(TImage& image, const TPixmap& source) {
  // Reuse the image's own buffer when the format already matches and nothing else
  // shares it; otherwise convert into a fresh one.
  if (!image.pixmap || image.pixmap.use_count() > 1 || image.pixmap->width != source.width ||
      image.pixmap->height != source.height) {
    image.pixmap = TPixmap::Create(source.width, source.height, TPixelFormat::RGBA8);
  }
  TPixmap& target = *image.pixmap;
  const bool masked = (image.flags & MASKEDIMAGE) && !source.HasAlpha();
  for (int y = 0; y < source.height; ++y) {
    const uint8_t* in = source.Row(y);
    uint8_t* out = target.Row(y);
    if (source.HasAlpha()) {
      std::copy(in, in + static_cast<size_t>(source.width) * 4, out);
      continue;
    }
    for (int x = 0; x < source.width; ++x, in += 3, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = (masked && (in[0] | in[1] | in[2]) == 0) ? 0 : 255;
    }
  }
  image.width = source.width;
  image.height = source.height;
  image.version = NewImageVersion();
  image.changedFrom = 0;
  image.changed.clear();
}

void MarkImagePixelsChanged(TImage& image, const std::vector<TImage::TRect>& rects) {
  // Changes the backend has not taken yet add up, so that a frame left undrawn in between
  // still costs only what changed.
  const bool lastTaken = image.changedFrom == 0 || image.backendVersion == image.version;
  if (lastTaken) {
    image.changedFrom = image.version;
    image.changed.clear();
  }
  image.changed.insert(image.changed.end(), rects.begin(), rects.end());
  // Past a few dozen pieces, one upload of the whole is as cheap and the list stays small.
  constexpr size_t kMostPieces = 64;
  if (image.changed.size() > kMostPieces) {
    image.changedFrom = 0;
    image.changed.clear();
  }
  image.version = NewImageVersion();
}

void MidHandleImage(TImage& image) {
  image.handleX = image.width / 2.0f;
  image.handleY = image.height / 2.0f;
}
