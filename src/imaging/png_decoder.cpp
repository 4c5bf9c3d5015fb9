// PNG through libpng: every colour type and bit depth becomes RGB8, or RGBA8 when the
// file carries alpha (an alpha channel or a tRNS chunk).
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "imaging/decoders.h"
#include "imaging/pixmap_loader.h"

namespace {

// No chunk the decoder reads (the header, palette and transparency are a few hundred
// bytes; image data is streamed) comes near this.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
// Per-side limit; the area limit is checked separately once the header is read.
constexpr png_uint_32 kMaxSide = 1u << 20;
// Rows read between two reports of progress.
constexpr int kRowsPerRead = 16;

struct TMemoryReader {
  const uint8_t* data;
  size_t size;
  size_t offset;
};

void ReadFromMemory(png_structp png, png_bytep target, png_size_t length) {
  auto* reader = static_cast<TMemoryReader*>(png_get_io_ptr(png));
  if (length > reader->size - reader->offset) png_error(png, "truncated");
  std::memcpy(target, reader->data + reader->offset, length);
  reader->offset += length;
}

// libpng's own handlers print to standard error; a bad file is reported by the result.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

// Converts every layout to 8-bit RGB or RGBA; returns whether alpha is kept.
bool RequestRgb8(png_structp png, png_infop info) {
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (hasTransparency) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparency;
}

// Everything that owns memory lives outside the setjmp frame, so a longjmp from libpng
// leaves nothing behind: the structs are destroyed by the caller's guard.
bool DecodeRows(png_structp png, png_infop info, TMemoryReader& reader, TPixmap& out,
                std::vector<png_bytep>& rows, const TRowsDone& rowsDone) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &reader, ReadFromMemory);
  png_read_info(png, info);
  const int64_t width = png_get_image_width(png, info);
  const int64_t height = png_get_image_height(png, info);
  if (width * height > kMaxPicturePixels) return false;
  const bool alpha = RequestRgb8(png, info);
  if (!PreparePixmap(out, width, height, alpha ? TPixelFormat::RGBA8 : TPixelFormat::RGB8)) return false;
  if (png_get_rowbytes(png, info) != static_cast<size_t>(out.pitch)) return false;
  rows.resize(static_cast<size_t>(height));
  for (int y = 0; y < out.height; ++y) rows[static_cast<size_t>(y)] = out.Row(y);
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    // Every pass touches rows all over the picture: none is final before the last.
    png_read_image(png, rows.data());
  } else {
    for (int y = 0; y < out.height; y += kRowsPerRead) {
      const int count = std::min(kRowsPerRead, out.height - y);
      png_read_rows(png, rows.data() + y, nullptr, static_cast<png_uint_32>(count));
      if (rowsDone && !rowsDone(y + count)) return false;
    }
  }
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool LooksLikePng(const uint8_t* data, size_t size) { return size >= 8 && png_sig_cmp(data, 0, 8) == 0; }

std::optional<TPictureSize> PngDeclaredSize(const uint8_t* data, size_t size) {
  // The header chunk comes first, at a fixed place, with both sides big-endian.
  if (!LooksLikePng(data, size) || size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return std::nullopt;
  return TPictureSize{png_get_uint_32(data + 16), png_get_uint_32(data + 20)};
}

bool DecodePng(const uint8_t* data, size_t size, TPixmap& out, const TRowsDone& rowsDone) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  // Every ancillary chunk but tRNS is skipped unread. libpng would otherwise allocate a
  // text, calibration or profile chunk at its declared length before reading it (the
  // chunk limit above is only a warning on reading), so a 57-byte file declaring a 2 GB
  // sCAL chunk took 2 GB and seconds to refuse; and nothing here uses those chunks.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  TMemoryReader reader{data, size, 0};
  std::vector<png_bytep> rows;
  const bool ok = DecodeRows(png, info, reader, out, rows, rowsDone);
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}
