// GIF, BMP and TGA through stb_image, built here with only those three readers.
// GIF gives its first frame (stb reads no further). Files with alpha (GIF transparency,
// 32-bit BMP and TGA, grey+alpha TGA) become RGBA8, the rest RGB8. stb reads the file
// through callbacks, so that the share read so far can be told as it goes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imaging/decoders.h"
#include "imaging/pixmap_loader.h"

namespace {

// stb_image takes its memory through these, so that one decode is held to the working
// memory its picture leaves of the load's budget: stb decodes into a picture of its own
// that is copied into the pixmap afterwards, and a GIF also keeps a background and a
// history of the same size. A refused allocation makes stb give up cleanly. Each block
// carries its size in front, so that freeing it gives the bytes back to the budget.
thread_local int64_t stbBytesLeft = 0;
constexpr size_t kBlockHeader = alignof(std::max_align_t);

void* StbMalloc(size_t size) {
  if (stbBytesLeft < 0 || size > static_cast<uint64_t>(stbBytesLeft)) return nullptr;
  auto* block = static_cast<uint8_t*>(std::malloc(kBlockHeader + size));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  stbBytesLeft -= static_cast<int64_t>(size);
  return block + kBlockHeader;
}

void StbFree(void* pointer) {
  if (!pointer) return;
  uint8_t* block = static_cast<uint8_t*>(pointer) - kBlockHeader;
  size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  stbBytesLeft += static_cast<int64_t>(size);
  std::free(block);
}

void* StbRealloc(void* pointer, size_t oldSize, size_t newSize) {
  void* moved = StbMalloc(newSize);
  if (moved && pointer) {
    std::memcpy(moved, pointer, oldSize < newSize ? oldSize : newSize);
    StbFree(pointer);
  }
  return moved;
}

// The memory stb may take while one of these lives.
class TStbBudget {
 public:
  explicit TStbBudget(int64_t bytes) { stbBytesLeft = bytes; }
  ~TStbBudget() { stbBytesLeft = 0; }
  TStbBudget(const TStbBudget&) = delete;
  TStbBudget& operator=(const TStbBudget&) = delete;
};

// Reading a header takes a few kilobytes (a GIF's code table is the largest).
constexpr int64_t kHeaderBytes = 1 << 20;

}  // namespace

#define STBI_MALLOC(size) StbMalloc(size)
#define STBI_REALLOC_SIZED(pointer, oldSize, newSize) StbRealloc(pointer, oldSize, newSize)
#define STBI_FREE(pointer) StbFree(pointer)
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

namespace {

// stb_image reads past the end of a GIF as zeros and returns a picture with a blank
// bottom. So that a truncated file is refused, this walks the block structure up to the
// end of the first frame's data and answers whether it is all there.
bool GifFirstFrameComplete(const uint8_t* data, size_t size) {
  size_t at = 6 + 7;  // signature and logical screen descriptor
  auto colourTableBytes = [](uint8_t flags) -> size_t { return (flags & 0x80) ? 3u << ((flags & 7) + 1) : 0; };
  auto skipSubBlocks = [&]() {
    while (at < size) {
      const uint8_t length = data[at++];
      if (length == 0) return true;
      at += length;
    }
    return false;
  };
  if (size < at) return false;
  at += colourTableBytes(data[10]);
  while (at < size) {
    const uint8_t introducer = data[at++];
    if (introducer == 0x21) {  // extension: label, then sub-blocks
      ++at;
      if (!skipSubBlocks()) return false;
    } else if (introducer == 0x2C) {  // image: descriptor, local table, code size, data
      if (at + 9 > size) return false;
      at += 9 + colourTableBytes(data[at + 8]) + 1;
      return skipSubBlocks();
    } else {
      return false;
    }
  }
  return false;
}

uint32_t ReadLe(const uint8_t* at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

// stb_image also reads past the end of BMP and TGA data as zeros, so a truncated file, or
// a few bytes claiming millions of pixels (slow to "decode" and mostly made up), would
// pass. These bound the pixels a file of this size can really hold: BMP pixel data is
// never compressed in the variants stb reads, uncompressed TGA holds every pixel, and a
// run-length TGA packet (a count byte and at least one pixel byte) covers at most 128
// pixels. GIF's LZW codes stand for at most 4096 pixels each, so no GIF yields more than
// 4096 pixels per byte.
bool SizePlausible(const uint8_t* data, size_t size, int64_t pixels) {
  const auto bytes = static_cast<int64_t>(size);
  if (LooksLikeGif(data, size)) return pixels <= bytes * 4096;
  if (LooksLikeBmp(data, size)) {
    if (size < 30) return false;
    const bool coreHeader = ReadLe(data + 14, 4) == 12;
    const int64_t width = coreHeader ? ReadLe(data + 18, 2) : std::abs(static_cast<int32_t>(ReadLe(data + 18, 4)));
    const int64_t height = coreHeader ? ReadLe(data + 20, 2) : std::abs(static_cast<int32_t>(ReadLe(data + 22, 4)));
    const int64_t bitsPerPixel = ReadLe(data + (coreHeader ? 24 : 28), 2);
    const int64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    return ReadLe(data + 10, 4) + rowBytes * height <= bytes;
  }
  if (size < 18) return false;
  const int64_t pixelBytes = (data[16] + 7) / 8;
  const bool runLength = data[2] >= 9;
  return runLength ? pixels <= bytes / (1 + pixelBytes) * 128 : 18 + data[0] + pixels * pixelBytes <= bytes;
}

// The file in memory as stb's reader: it tells `fileRead` each further stretch read, and
// once told to stop, gives stb nothing more (stb takes that as the end of the file).
struct TStbReader {
  static constexpr size_t kReportBytes = 256 * 1024;
  const uint8_t* data;
  size_t size;
  const TShareDone& fileRead;
  size_t at = 0;
  size_t reportedAt = 0;
  bool stopped = false;

  static int Read(void* user, char* buffer, int wanted) {
    auto& reader = *static_cast<TStbReader*>(user);
    if (reader.stopped) return 0;
    const size_t given = std::min(static_cast<size_t>(wanted), reader.size - reader.at);
    std::memcpy(buffer, reader.data + reader.at, given);
    reader.at += given;
    if (reader.fileRead && reader.at - reader.reportedAt >= kReportBytes) {
      reader.reportedAt = reader.at;
      reader.stopped = !reader.fileRead(static_cast<float>(reader.at) / static_cast<float>(reader.size));
    }
    return static_cast<int>(given);
  }
  // stb skips forward, or back over what it has just read when `bytes` is negative.
  static void Skip(void* user, int bytes) {
    auto& reader = *static_cast<TStbReader*>(user);
    const auto to = static_cast<int64_t>(reader.at) + bytes;
    reader.at = static_cast<size_t>(std::clamp<int64_t>(to, 0, static_cast<int64_t>(reader.size)));
  }
  static int AtEnd(void* user) {
    const auto& reader = *static_cast<TStbReader*>(user);
    return reader.stopped || reader.at >= reader.size;
  }
};

}  // namespace

bool LooksLikeGif(const uint8_t* data, size_t size) { return size >= 6 && std::memcmp(data, "GIF8", 4) == 0; }
bool LooksLikeBmp(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

std::optional<TPictureSize> StbDeclaredSize(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return std::nullopt;
  int width = 0;
  int height = 0;
  int channels = 0;
  TStbBudget headerBudget(kHeaderBytes);
  if (!stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels)) return std::nullopt;
  return TPictureSize{width, height};
}

bool DecodeWithStb(const uint8_t* data, size_t size, TPixmap& out, const TShareDone& fileRead) {
  if (size > INT_MAX) return false;
  if (LooksLikeGif(data, size) && !GifFirstFrameComplete(data, size)) return false;
  const int length = static_cast<int>(size);
  int width = 0;
  int height = 0;
  int channels = 0;
  {
    TStbBudget headerBudget(kHeaderBytes);
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return false;
  }
  const int64_t pixels = int64_t{width} * height;
  if (width <= 0 || height <= 0 || pixels > kMaxPicturePixels || !SizePlausible(data, size, pixels)) return false;
  const bool alpha = channels == 2 || channels == 4;
  const int wanted = alpha ? 4 : 3;
  const TPixelFormat format = alpha ? TPixelFormat::RGBA8 : TPixelFormat::RGB8;
  TStbBudget decodeBudget(WorkingBytesAllowed(width, height, format));
  TStbReader reader{data, size, fileRead};
  const stbi_io_callbacks callbacks{TStbReader::Read, TStbReader::Skip, TStbReader::AtEnd};
  stbi_uc* decoded = stbi_load_from_callbacks(&callbacks, &reader, &width, &height, &channels, wanted);
  if (!decoded) return false;
  const bool ok = !reader.stopped && PreparePixmap(out, width, height, format);
  if (ok) std::memcpy(out.pixels.data(), decoded, out.pixels.size());
  stbi_image_free(decoded);
  return ok;
}
