#pragma once
// Pictures held in memory. Pixels are stored row by row from the top, `pitch` bytes
// apart, in the byte order the format names (RGB8: R, G, B; RGBA8: R, G, B, A).
// Colours crossing the interface are packed 0xAARRGGBB.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/system_pages.h"

enum class TPixelFormat { RGB8, RGBA8 };

int BytesPerPixel(TPixelFormat format);

// Storage for pixels: from the system's fastest pages (platform/system_pages.h), and
// left unwritten when a buffer grows, since every writer of a fresh pixmap sets each byte
// it keeps (TPixmap::Create clears explicitly); zeroing 36 MB first would cost as much
// as a good part of a decode.
template <class T>
struct TPixelAllocator {
  using value_type = T;
  TPixelAllocator() = default;
  template <class U>
  TPixelAllocator(const TPixelAllocator<U>&) {}
  T* allocate(size_t count) { return static_cast<T*>(AllocatePixelBytes(count * sizeof(T))); }
  void deallocate(T* memory, size_t count) { FreePixelBytes(memory, count * sizeof(T)); }
  template <class U, class... Args>
  void construct(U* place, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(place)) U;
    } else {
      ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
  }
  friend bool operator==(const TPixelAllocator&, const TPixelAllocator&) { return true; }
  friend bool operator!=(const TPixelAllocator&, const TPixelAllocator&) { return false; }
};
using TPixelBytes = std::vector<uint8_t, TPixelAllocator<uint8_t>>;

struct TPixmap {
  TPixelBytes pixels;
  int width = 0;
  int height = 0;
  int pitch = 0;
  TPixelFormat format = TPixelFormat::RGBA8;

  // A pixmap of the given size with every byte 0 (transparent black).
  static std::shared_ptr<TPixmap> Create(int width, int height, TPixelFormat format);

  // Bytes reserved for the pixels; may exceed pitch * height when a buffer is reused.
  size_t capacity() const { return pixels.capacity(); }
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * pitch; }
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * pitch; }
  bool HasAlpha() const { return format == TPixelFormat::RGBA8; }

  // 0xAARRGGBB; alpha reads as 0xFF for RGB8. The caller keeps (x, y) inside the pixmap.
  uint32_t ReadPixel(int x, int y) const;
  // Writes 0xAARRGGBB; RGB8 drops the alpha.
  void WritePixel(int x, int y, uint32_t argb);
  // A new pixmap with the same size, format and pixels.
  std::shared_ptr<TPixmap> Copy() const;
};

// An RGBA8 pixmap of opaque black (a negative size counts as 0): what a grab of an
// empty back buffer gives.
std::shared_ptr<TPixmap> OpaqueBlackPixmap(int width, int height);

// Resamples to exactly width x height in the source's format: target pixel (i, j) is
// sampled bilinearly at source position ((i + 0.5) * sw / width - 0.5,
// (j + 0.5) * sh / height - 0.5), with coordinates clamped to the source's edges.
std::shared_ptr<TPixmap> ResizePixmap(const TPixmap& source, int width, int height);
