// GIF, BMP and TGA through stb_image, built here with only those three readers.
// GIF gives its first frame (stb reads no further). Files with alpha (GIF transparency,
// 32-bit BMP and TGA, grey+alpha TGA) become RGBA8, the rest RGB8.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#include <stb/stb_image.h>  // as a system header: its unused-parameter warnings are not ours

#include <climits>
#include <cstring>

#include "platform/decoders.h"
#include "platform/pixmap_loader.h"

bool DecodeWithStb(const uint8_t* data, size_t size, TPixmap& out) {
  if (size > INT_MAX) return false;
  const int length = static_cast<int>(size);
  int width = 0;
  int height = 0;
  int channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return false;
  if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPicturePixels) return false;
  const bool alpha = channels == 2 || channels == 4;
  const int wanted = alpha ? 4 : 3;
  stbi_uc* decoded = stbi_load_from_memory(data, length, &width, &height, &channels, wanted);
  if (!decoded) return false;
  const bool ok = PreparePixmap(out, width, height, alpha ? TPixelFormat::RGBA8 : TPixelFormat::RGB8);
  if (ok) std::memcpy(out.pixels.data(), decoded, out.pixels.size());
  stbi_image_free(decoded);
  return ok;
}
