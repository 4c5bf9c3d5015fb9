#include "unit/hostile_files.h"

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <string>

namespace {

void AppendBe16(TBytes& out, int value) { out.insert(out.end(), {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}); }
void AppendLe16(TBytes& out, int value) { out.insert(out.end(), {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}); }
void AppendLe32(TBytes& out, uint32_t value) {
  for (int shift : {0, 8, 16, 24}) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A 64 x 64 grey LZW TIFF in one strip whose directory claims width x height, still in one
// strip: a picture that libtiff would decompress in one piece, into a buffer the size of
// the whole picture, beside the picture itself.
TBytes SingleStripTiffClaiming(uint32_t width, uint32_t height) {
  TTiffSpec spec;
  spec.width = spec.height = spec.rowsPerStrip = 64;
  spec.photometric = PHOTOMETRIC_MINISBLACK;
  spec.samplesPerPixel = 1;
  spec.compression = COMPRESSION_LZW;
  spec.samples = TBytes(64 * 64, 90);
  TBytes file = EncodeTiff(spec);
  // libtiff writes little-endian on this machine: the directory's offset, then its
  // 12-byte entries (tag, type, count, value).
  auto read = [&](size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | file[at + static_cast<size_t>(i)];
    return value;
  };
  const size_t directory = read(4, 4);
  for (uint32_t entry = 0; entry < read(directory, 2); ++entry) {
    const size_t at = directory + 2 + 12 * static_cast<size_t>(entry);
    const uint32_t tag = read(at, 2);
    if (tag != TIFFTAG_IMAGEWIDTH && tag != TIFFTAG_IMAGELENGTH && tag != TIFFTAG_ROWSPERSTRIP) continue;
    TBytes value;
    AppendLe16(value, TIFF_LONG);
    AppendLe32(value, 1);
    AppendLe32(value, tag == TIFFTAG_IMAGEWIDTH ? width : height);
    std::copy(value.begin(), value.end(), file.begin() + static_cast<ptrdiff_t>(at + 2));
  }
  return file;
}

// A 1 x 1 PNG with a `type` chunk after its header holding `payload` and declaring
// `declaredLength` bytes.
TBytes PngWithChunk(const char* type, const TBytes& payload, uint32_t declaredLength) {
  return InsertAfterPngHeader(EncodePng({1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}, {}, {}, false}),
                              PngChunk(type, payload, declaredLength));
}

// A small lossless WebP whose header claims width x height; its data is that of 2 x 2.
TBytes LosslessWebpClaiming(int width, int height) {
  TBytes file = EncodeWebp(2, 2, 4, TBytes(16, 200));
  // After "RIFF", size, "WEBP", "VP8L", size and the signature byte: 14 bits of width - 1,
  // 14 of height - 1, then the alpha and version bits, little-endian.
  const size_t at = 21;
  uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = bits << 8 | file[at + static_cast<size_t>(i)];
  bits = (bits & ~0x0FFFFFFFu) | static_cast<uint32_t>(width - 1) | static_cast<uint32_t>(height - 1) << 14;
  for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
  return file;
}

// An animation of 2 x 2 frames on a width x height canvas.
TBytes AnimatedWebpOnCanvas(int width, int height) {
  TBytes file = EncodeAnimatedWebp(2, 2, {TBytes(16, 200)});
  const size_t canvas = 12 + 8 + 4;  // after the RIFF header, VP8X's header and flags
  for (int i = 0; i < 3; ++i) {
    file[canvas + static_cast<size_t>(i)] = static_cast<uint8_t>((width - 1) >> (8 * i));
    file[canvas + 3 + static_cast<size_t>(i)] = static_cast<uint8_t>((height - 1) >> (8 * i));
  }
  return file;
}

// A width x height GIF whose one frame holds `dataBytes` bytes of LZW codes (a clear
// code, then index 0 over and over), enough to be plausible for its size; stb would read
// the rest as background.
TBytes GifClaiming(int width, int height, size_t dataBytes) {
  TBytes file = {'G', 'I', 'F', '8', '9', 'a'};
  AppendLe16(file, width);
  AppendLe16(file, height);
  file.insert(file.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // 2-entry global palette
  file.push_back(0x2C);
  AppendLe16(file, 0);
  AppendLe16(file, 0);
  AppendLe16(file, width);
  AppendLe16(file, height);
  file.insert(file.end(), {0, 2});  // no local palette; minimum code size 2
  for (size_t left = dataBytes; left > 0;) {
    const size_t block = left < 255 ? left : 255;
    file.push_back(static_cast<uint8_t>(block));
    const size_t start = file.size();
    file.insert(file.end(), block, 0);
    if (left == dataBytes) file[start] = 0x04;  // the clear code, in the first three bits
    left -= block;
  }
  file.insert(file.end(), {0, 0x3B});
  return file;
}

// A 1-bit BMP of width x height: all its pixel data is there, an eighth of a byte each.
TBytes OneBitBmp(int width, int height) {
  const uint32_t rowBytes = (static_cast<uint32_t>(width) + 31) / 32 * 4;
  const uint32_t dataOffset = 14 + 40 + 8;
  TBytes file = {'B', 'M'};
  AppendLe32(file, dataOffset + rowBytes * static_cast<uint32_t>(height));
  AppendLe32(file, 0);
  AppendLe32(file, dataOffset);
  AppendLe32(file, 40);
  AppendLe32(file, static_cast<uint32_t>(width));
  AppendLe32(file, static_cast<uint32_t>(height));
  AppendLe16(file, 1);  // planes
  AppendLe16(file, 1);  // bits per pixel
  for (uint32_t field : {0u, 0u, 2835u, 2835u, 2u, 0u}) AppendLe32(file, field);
  AppendLe32(file, 0x00000000);  // palette: black, white
  AppendLe32(file, 0x00FFFFFF);
  file.resize(file.size() + static_cast<size_t>(rowBytes) * static_cast<size_t>(height), 0x55);
  return file;
}

// A run-length TGA of width x height in runs of 128 grey pixels: four bytes per run.
TBytes RunLengthTga(int width, int height) {
  TBytes file = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  AppendLe16(file, width);
  AppendLe16(file, height);
  file.insert(file.end(), {24, 0x20});  // 24 bits per pixel, top-left origin
  const int64_t runs = (int64_t{width} * height + 127) / 128;
  for (int64_t i = 0; i < runs; ++i) file.insert(file.end(), {0xFF, 90, 90, 90});
  return file;
}

// A progressive grey JPEG of width x height whose `scans` scans each cover every block
// with runs of empty blocks (two bytes per 32767 blocks): valid and complete, so only a
// limit on the decoder's work refuses it.
TBytes JpegScanBomb(int width, int height, int scans) {
  TBytes file = {0xFF, 0xD8};
  file.insert(file.end(), {0xFF, 0xDB, 0, 67, 0});  // one quantisation table of ones
  file.insert(file.end(), 64, 1);
  file.insert(file.end(), {0xFF, 0xC2, 0, 11, 8});  // progressive frame, one component
  AppendBe16(file, height);
  AppendBe16(file, width);
  file.insert(file.end(), {1, 1, 0x11, 0});
  // An AC table with one code, "0", for the symbol 0xE0: a run of 2^14 + 14 more bits of
  // empty blocks.
  file.insert(file.end(), {0xFF, 0xC4, 0, 20, 0x10, 1});
  file.insert(file.end(), 15, 0);
  file.push_back(0xE0);
  const int64_t blocks = int64_t{(width + 7) / 8} * ((height + 7) / 8);
  for (int scan = 0; scan < scans; ++scan) {
    file.insert(file.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 1, 63, 0x00});
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t value, int length) {
      bits = bits << length | value;
      count += length;
      while (count >= 8) {
        const auto byte = static_cast<uint8_t>(bits >> (count - 8));
        file.push_back(byte);
        if (byte == 0xFF) file.push_back(0);  // byte stuffing
        count -= 8;
      }
    };
    // The last run may reach past the scan's end; libjpeg drops what is left of it.
    for (int64_t left = blocks; left > 0; left -= 32767) {
      put(0, 1);
      put(32767 - (1 << 14), 14);
    }
    if (count > 0) put((1u << (8 - count)) - 1, 8 - count);  // pad with ones
  }
  file.insert(file.end(), {0xFF, 0xD9});
  return file;
}

}  // namespace

std::vector<THostileFile> HostileFiles() {
  std::vector<THostileFile> files;
  // 57 bytes declaring a chunk of nearly 2 GB.
  for (const char* type : {"sCAL", "pCAL", "iTXt", "zTXt", "iCCP", "tEXt", "sPLT", "eXIf", "vpAg"}) {
    const TBytes text = {'1', 0, '2', 0};
    files.push_back({type, PngWithChunk(type, {}, 0x7FFFFFF0u), PngWithChunk(type, text, 4)});
  }
  // Pictures just under the 200-megapixel limit: 14000 x 14000. A progressive colour
  // JPEG holding 16 x 16 pixels of data: its coefficients alone would take 1.2 GB beside
  // a 588 MB picture.
  TJpegSpec progressive{16, 16, 3, TBytes(16 * 16 * 3, 128), true, 90};
  progressive.progressive = true;
  files.push_back({"progressive_14000.jpg", WithJpegFrameSize(EncodeJpeg(progressive), 14000, 14000),
                   EncodeJpeg(progressive)});
  files.push_back({"scan_count_bomb.jpg", JpegScanBomb(2048, 2048, 600), JpegScanBomb(2048, 2048, 20)});
  files.push_back({"scan_work_bomb.jpg", JpegScanBomb(6000, 6000, 100), JpegScanBomb(6000, 6000, 20)});
  files.push_back({"lossless_14000.webp", LosslessWebpClaiming(14000, 14000), LosslessWebpClaiming(2, 2)});
  files.push_back({"animation_canvas_14000.webp", AnimatedWebpOnCanvas(14000, 14000), AnimatedWebpOnCanvas(2, 2)});
  files.push_back({"claims_14000.gif", GifClaiming(14000, 14000, 48 << 10), GifClaiming(64, 64, 16)});
  files.push_back({"one_bit_14000.bmp", OneBitBmp(14000, 14000), OneBitBmp(64, 64)});
  files.push_back({"single_strip_14000.tif", SingleStripTiffClaiming(14000, 14000), SingleStripTiffClaiming(64, 64)});
  files.push_back({"claims_100000.tif", SingleStripTiffClaiming(100000, 100000), SingleStripTiffClaiming(64, 64)});
  files.push_back({"run_length_14000.tga", RunLengthTga(14000, 14000), RunLengthTga(64, 64)});
  return files;
}
