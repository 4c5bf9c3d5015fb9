/*
 * Makes, copies and accesses pixmaps whose rows are packed without padding, converting between
 * stored R, G, B(, A) bytes and packed 0xAARRGGBB colours.
 */
#include "imaging/pixmap.h"

#include <algorithm>

int BytesPerPixel(TPixelFormat format) { return format == TPixelFormat::RGBA8 ? 4 : 3; }

std::shared_ptr<TPixmap> TPixmap::Create(int width, int height, TPixelFormat format) {
  auto pixmap = std::make_shared<TPixmap>();
  pixmap->width = width;
  pixmap->height = height;
  pixmap->format = format;
  pixmap->pitch = width * BytesPerPixel(format);
  // Widening pitch first makes the product size_t, so a large picture's byte count does not
  // overflow int.
  pixmap->pixels.assign(static_cast<size_t>(pixmap->pitch) * height, 0);
  return pixmap;
}

uint32_t TPixmap::ReadPixel(int x, int y) const {
  const uint8_t* p = Row(y) + static_cast<size_t>(x) * BytesPerPixel(format);
  uint32_t a = format == TPixelFormat::RGBA8 ? p[3] : 0xFFu;
  // RGB8 bytes 0x10, 0x20, 0x30 read as 0xFF102030.
  return (a << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

void TPixmap::WritePixel(int x, int y, uint32_t argb) {
  uint8_t* p = Row(y) + static_cast<size_t>(x) * BytesPerPixel(format);
  p[0] = static_cast<uint8_t>(argb >> 16);
  p[1] = static_cast<uint8_t>(argb >> 8);
  p[2] = static_cast<uint8_t>(argb);
  if (format == TPixelFormat::RGBA8) p[3] = static_cast<uint8_t>(argb >> 24);
}

// Copying the vector duplicates the bytes, so later writes to one pixmap do not show in the other.
std::shared_ptr<TPixmap> TPixmap::Copy() const { return std::make_shared<TPixmap>(*this); }

std::shared_ptr<TPixmap> OpaqueBlackPixmap(int width, int height) {
  auto pixmap = TPixmap::Create(std::max(width, 0), std::max(height, 0), TPixelFormat::RGBA8);
  // Create left the colour bytes 0, so only alpha needs setting; with unpadded rows, offsets 3, 7,
  // 11 and so on reach every pixel's.
  for (size_t i = 3; i < pixmap->pixels.size(); i += 4) pixmap->pixels[i] = 255;
  return pixmap;
}
