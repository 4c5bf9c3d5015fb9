// TIFF through libtiff: the first page of the file, 8 or 16 bits per sample, grey, RGB
// (YCbCr too, as JPEG-compressed files store it) or palette, with or without an alpha
// channel (except palette or 16-bit grey with alpha and grey with alpha in separate planes,
// which libtiff's RGBA interface does not give as stored); uncompressed, LZW, Deflate, PackBits or JPEG; in strips or tiles. Pictures
// become RGB8, or RGBA8 when they carry alpha. Anything else (bilevel and fax pictures,
// floating-point samples, CMYK, LogLuv, old-style JPEG) is refused, so what the loader
// accepts is what scanners and image tools write and what the tests check.
//
// Rows are decoded a band at a time through libtiff's RGBA interface, each band one
// strip or one row of tiles, so every strip or tile is decompressed once and the working
// memory is a band rather than a second copy of the picture. Rows come in the order they
// are stored: like the other decoders, this one does not turn the picture by its
// orientation tag.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/decoders.h"
#include "imaging/pixmap_loader.h"

namespace {

// The file's bytes, read through libtiff's client interface.
struct TMemoryFile {
  const uint8_t* data;
  toff_t size;
  toff_t offset;
};

tmsize_t ReadMemory(thandle_t handle, void* target, tmsize_t length) {
  auto* file = static_cast<TMemoryFile*>(handle);
  if (length < 0) return -1;
  const toff_t available = file->offset < file->size ? file->size - file->offset : 0;
  const toff_t count = std::min<toff_t>(static_cast<toff_t>(length), available);
  if (count > 0) std::memcpy(target, file->data + file->offset, static_cast<size_t>(count));
  file->offset += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t RefuseWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekMemory(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<TMemoryFile*>(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = file->offset;
  if (whence == SEEK_END) base = file->size;
  // An offset past the end is allowed, as for a file; reads there return nothing.
  file->offset = base + offset;
  return file->offset;
}

int CloseMemory(thandle_t) { return 0; }
toff_t MemorySize(thandle_t handle) { return static_cast<TMemoryFile*>(handle)->size; }

// libtiff reads strips straight from the bytes when they are "mapped"; it never writes
// through the pointer of a file opened for reading.
int MapMemory(thandle_t handle, void** base, toff_t* size) {
  auto* file = static_cast<TMemoryFile*>(handle);
  *base = const_cast<uint8_t*>(file->data);
  *size = file->size;
  return 1;
}
void UnmapMemory(thandle_t, void*, toff_t) {}

// libtiff's default handlers print to standard error; a bad file is reported by the
// result. Returning 1 keeps the process-wide handlers out of it.
int Silence(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TTiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct TOptionsFreer {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

bool IsClaimedCompression(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_JPEG: return true;
    default: return false;
  }
}

// The layouts read: the colour samples of the photometric interpretation, optionally one
// alpha sample (the first extra sample, as the RGBA interface takes it).
bool IsClaimedLayout(TIFF* tiff) {
  uint16_t bitsPerSample = 0, samplesPerPixel = 0, sampleFormat = 0, photometric = 0, compression = 0;
  uint16_t planar = PLANARCONFIG_CONTIG;
  if (!TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar) ||
      !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) {
    return false;
  }
  if (bitsPerSample != 8 && bitsPerSample != 16) return false;
  if (sampleFormat != SAMPLEFORMAT_UINT || !IsClaimedCompression(compression)) return false;
  int colourSamples = 0;
  switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
      // libtiff's RGBA interface drops the alpha of 16-bit grey, and does not give grey
      // and alpha stored as separate planes as they are.
      if (samplesPerPixel == 2 && (bitsPerSample == 16 || planar != PLANARCONFIG_CONTIG)) return false;
      colourSamples = 1;
      break;
    case PHOTOMETRIC_PALETTE: return bitsPerSample == 8 && samplesPerPixel == 1;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR: colourSamples = 3; break;
    default: return false;
  }
  return samplesPerPixel == colourSamples || samplesPerPixel == colourSamples + 1;
}

// The rows libtiff decodes at once (one strip or one row of tiles), and the buffer it
// takes for them beside ours.
struct TBanding {
  uint32_t rows;
  int64_t libtiffBytes;
};

TBanding BandingOf(TIFF* tiff, uint32_t height) {
  uint16_t planar = PLANARCONFIG_CONTIG, samplesPerPixel = 1;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
  const int64_t planes = planar == PLANARCONFIG_SEPARATE ? samplesPerPixel : 1;
  // A size past the whole budget is as good as infinite (and libtiff gives 0 when it
  // overflows, which is refused too).
  auto bytes = [&](uint64_t chunk) { return planes * static_cast<int64_t>(std::min<uint64_t>(chunk, kMaxDecodeBytes)); };
  if (TIFFIsTiled(tiff)) {
    uint32_t tileLength = 0;
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
    return {std::clamp<uint32_t>(tileLength, 1, height), bytes(TIFFTileSize64(tiff))};
  }
  uint32_t rowsPerStrip = height;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  return {std::clamp<uint32_t>(rowsPerStrip, 1, height), bytes(TIFFStripSize64(tiff))};
}

// The RGBA interface hands out colour pictures with alpha multiplied in (it multiplies
// unassociated alpha itself), grey ones as stored; pixmaps hold alpha apart, as the other
// decoders give it.
bool HandsOutPremultiplied(const TIFFRGBAImage& image) {
  const bool grey = image.photometric == PHOTOMETRIC_MINISBLACK || image.photometric == PHOTOMETRIC_MINISWHITE;
  return image.alpha == EXTRASAMPLE_ASSOCALPHA || (image.alpha != 0 && !grey);
}

void UnpremultiplyRow(uint8_t* rgba, int width) {
  for (int x = 0; x < width; ++x, rgba += 4) {
    const int alpha = rgba[3];
    if (alpha == 0 || alpha == 255) continue;
    for (int c = 0; c < 3; ++c) rgba[c] = static_cast<uint8_t>(std::min(255, (rgba[c] * 255 + alpha / 2) / alpha));
  }
}

void StoreRgbRow(const uint32_t* packed, uint8_t* rgb, int width) {
  for (int x = 0; x < width; ++x, rgb += 3) {
    rgb[0] = static_cast<uint8_t>(TIFFGetR(packed[x]));
    rgb[1] = static_cast<uint8_t>(TIFFGetG(packed[x]));
    rgb[2] = static_cast<uint8_t>(TIFFGetB(packed[x]));
  }
}

void StoreRgbaRow(const uint32_t* packed, uint8_t* rgba, int width, bool premultiplied) {
  for (int x = 0; x < width; ++x) {
    rgba[4 * x] = static_cast<uint8_t>(TIFFGetR(packed[x]));
    rgba[4 * x + 1] = static_cast<uint8_t>(TIFFGetG(packed[x]));
    rgba[4 * x + 2] = static_cast<uint8_t>(TIFFGetB(packed[x]));
    rgba[4 * x + 3] = static_cast<uint8_t>(TIFFGetA(packed[x]));
  }
  if (premultiplied) UnpremultiplyRow(rgba, width);
}

struct TRgbaImage {
  TIFFRGBAImage image{};
  bool begun = false;
  ~TRgbaImage() {
    if (begun) TIFFRGBAImageEnd(&image);
  }
};

bool DecodeBands(TIFF* tiff, TPixmap& out, const TRowsDone& rowsDone) {
  char message[1024];
  if (!IsClaimedLayout(tiff) || !TIFFRGBAImageOK(tiff, message)) return false;
  uint32_t width = 0, height = 0;
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height)) {
    return false;
  }
  if (width == 0 || height == 0 || int64_t{width} * height > kMaxPicturePixels) return false;
  TRgbaImage rgba;
  rgba.begun = TIFFRGBAImageBegin(&rgba.image, tiff, 1, message) != 0;
  if (!rgba.begun) return false;
  // Rows as stored; see the top of the file.
  rgba.image.req_orientation = rgba.image.orientation;
  const TPixelFormat format = rgba.image.alpha != 0 ? TPixelFormat::RGBA8 : TPixelFormat::RGB8;
  const bool premultiplied = HandsOutPremultiplied(rgba.image);
  const TBanding banding = BandingOf(tiff, height);
  const int64_t bandBytes = int64_t{width} * banding.rows * 4;
  if (banding.libtiffBytes <= 0 || bandBytes + banding.libtiffBytes > WorkingBytesAllowed(width, height, format)) {
    return false;
  }
  if (!PreparePixmap(out, width, height, format)) return false;
  std::vector<uint32_t> band(static_cast<size_t>(width) * banding.rows);
  for (uint32_t top = 0; top < height; top += banding.rows) {
    const uint32_t rows = std::min(banding.rows, height - top);
    rgba.image.row_offset = static_cast<int>(top);
    if (!TIFFRGBAImageGet(&rgba.image, band.data(), width, rows)) return false;
    for (uint32_t r = 0; r < rows; ++r) {
      const uint32_t* packed = band.data() + static_cast<size_t>(r) * width;
      uint8_t* row = out.Row(static_cast<int>(top + r));
      if (format == TPixelFormat::RGBA8) {
        StoreRgbaRow(packed, row, out.width, premultiplied);
      } else {
        StoreRgbRow(packed, row, out.width);
      }
    }
    if (rowsDone && !rowsDone(static_cast<int>(top + rows))) return false;
  }
  return true;
}

using TTiffHandle = std::unique_ptr<TIFF, TTiffCloser>;

TTiffHandle OpenTiff(TMemoryFile& file) {
  std::unique_ptr<TIFFOpenOptions, TOptionsFreer> options(TIFFOpenOptionsAlloc());
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Silence, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Silence, nullptr);
  // No single buffer of libtiff's (a strip, a tile, a tag's values) may outgrow what one
  // decode is allowed in all.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxDecodeBytes);
  return TTiffHandle(TIFFClientOpenExt("memory", "r", &file, ReadMemory, RefuseWrite, SeekMemory, CloseMemory,
                                       MemorySize, MapMemory, UnmapMemory, options.get()));
}

}  // namespace

bool LooksLikeTiff(const uint8_t* data, size_t size) {
  // Classic TIFF (42) and BigTIFF (43), in either byte order.
  if (size < 4) return false;
  const bool little = data[0] == 'I' && data[1] == 'I' && data[3] == 0 && (data[2] == 42 || data[2] == 43);
  const bool big = data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43);
  return little || big;
}

std::optional<TPictureSize> TiffDeclaredSize(const uint8_t* data, size_t size) {
  TMemoryFile file{data, size, 0};
  const TTiffHandle tiff = OpenTiff(file);
  uint32_t width = 0;
  uint32_t height = 0;
  if (!tiff || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height)) {
    return std::nullopt;
  }
  return TPictureSize{width, height};
}

bool DecodeTiff(const uint8_t* data, size_t size, TPixmap& out, const TRowsDone& rowsDone) {
  TMemoryFile file{data, size, 0};
  const TTiffHandle tiff = OpenTiff(file);
  return tiff && DecodeBands(tiff.get(), out, rowsDone);
}
