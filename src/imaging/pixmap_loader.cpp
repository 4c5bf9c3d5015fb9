// Reading picture files: the decoder is picked by the file's first bytes, so a JPEG named
// .png still loads and a text file named .png is refused.
//
// Buffer reuse: on these machines the first touch of a fresh page costs about 12 us per
// 4 KiB, so a new 36 MB buffer for a 12-megapixel photo would cost ~100 ms before any
// decoding happens. Pixel storage therefore comes in huge pages (platform/system_pages.h).
// The file's bytes go into a per-thread scratch buffer that keeps its pages between
// loads, up to kKeptScratchBytes (a larger file's buffer is released after its load so
// one huge file does not pin its memory for the program's life). A picture that is kept
// lends its storage to the next load into the same slot.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "imaging/decoders.h"
#include "imaging/pixmap_loader.h"
#include "platform/file_io.h"

namespace {

constexpr size_t kKeptScratchBytes = 48u << 20;
// Room for an uncompressed 8-bit scan at the pixel limit, with alpha (800 MB). Files
// larger than this (16-bit pictures near the limit stored uncompressed) are refused
// rather than read whole into memory.
constexpr uintmax_t kMaxFileBytes = uintmax_t{1} << 30;
// Decoded rows handed to the pyramid builder at a time.
constexpr int kRowsPerReport = 16;

// Empties a scratch vector, giving its memory back when it has grown past the kept size.
void ReleaseScratch(std::vector<uint8_t>& scratch) {
  if (scratch.capacity() > kKeptScratchBytes) {
    std::vector<uint8_t>().swap(scratch);
  } else {
    scratch.clear();
  }
}

// A scratch buffer borrowed for one load and handed back when the guard goes away.
class TScratchLease {
 public:
  explicit TScratchLease(std::vector<uint8_t>& scratch) : scratch_(scratch) {}
  ~TScratchLease() { ReleaseScratch(scratch_); }
  TScratchLease(const TScratchLease&) = delete;
  TScratchLease& operator=(const TScratchLease&) = delete;

 private:
  std::vector<uint8_t>& scratch_;
};

std::vector<uint8_t>& FileScratch() {
  thread_local std::vector<uint8_t> bytes;
  return bytes;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::error_code error;
  const std::filesystem::path file = PathFromUtf8(path);
  if (!std::filesystem::is_regular_file(file, error)) return false;
  const uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size == 0 || size > kMaxFileBytes) return false;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(OpenFile(path, "rb"), std::fclose);
  if (!stream) return false;
  bytes.resize(static_cast<size_t>(size));
  return std::fread(bytes.data(), 1, bytes.size(), stream.get()) == bytes.size();
}

bool Decode(const uint8_t* data, size_t size, TPixmap& out, const TRowsDone& rowsDone = {},
            const TShareDone& fileRead = {}) {
  if (size == 0) return false;
  switch (DetectPictureFormat(data, size)) {
    case TPictureFormat::Png: return DecodePng(data, size, out, rowsDone);
    case TPictureFormat::Jpeg: return DecodeJpeg(data, size, out, rowsDone);
    case TPictureFormat::Webp: return DecodeWebp(data, size, out, rowsDone);
    case TPictureFormat::Tiff: return DecodeTiff(data, size, out, rowsDone);
    case TPictureFormat::Gif:
    case TPictureFormat::Bmp:
    case TPictureFormat::Tga: return DecodeWithStb(data, size, out, fileRead);
  }
  return false;
}

std::optional<TPictureSize> DeclaredSize(const uint8_t* data, size_t size) {
  switch (DetectPictureFormat(data, size)) {
    case TPictureFormat::Png: return PngDeclaredSize(data, size);
    case TPictureFormat::Jpeg: return JpegDeclaredSize(data, size);
    case TPictureFormat::Webp: return WebpDeclaredSize(data, size);
    case TPictureFormat::Tiff: return TiffDeclaredSize(data, size);
    case TPictureFormat::Gif:
    case TPictureFormat::Bmp:
    case TPictureFormat::Tga: return StbDeclaredSize(data, size);
  }
  return std::nullopt;
}

}  // namespace

TPictureFormat DetectPictureFormat(const uint8_t* data, size_t size) {
  if (LooksLikePng(data, size)) return TPictureFormat::Png;
  if (LooksLikeJpeg(data, size)) return TPictureFormat::Jpeg;
  if (LooksLikeWebp(data, size)) return TPictureFormat::Webp;
  if (LooksLikeGif(data, size)) return TPictureFormat::Gif;
  if (LooksLikeBmp(data, size)) return TPictureFormat::Bmp;
  if (LooksLikeTiff(data, size)) return TPictureFormat::Tiff;
  return TPictureFormat::Tga;
}

int64_t WorkingBytesAllowed(int64_t width, int64_t height, TPixelFormat format) {
  return kMaxDecodeBytes - width * height * BytesPerPixel(format);
}

bool PreparePixmap(TPixmap& out, int64_t width, int64_t height, TPixelFormat format) {
  if (width <= 0 || height <= 0 || width * height > kMaxPicturePixels) return false;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.format = format;
  out.pitch = out.width * BytesPerPixel(format);
  // A reused buffer keeps its capacity (its pages are not faulted in again) and is not
  // cleared first: a successful decode writes every pixel, and a failed one is thrown away.
  out.pixels.resize(static_cast<size_t>(out.pitch) * out.height);
  return true;
}

std::shared_ptr<TPixmap> LoadPixmapFromMemory(const uint8_t* data, size_t size) {
  auto pixmap = std::make_shared<TPixmap>();
  if (!Decode(data, size, *pixmap)) return nullptr;
  return pixmap;
}

std::shared_ptr<TPixmap> LoadPixmap(const std::string& path) {
  std::vector<uint8_t>& bytes = FileScratch();
  TScratchLease lease(bytes);
  if (!ReadWholeFile(path, bytes)) return nullptr;
  return LoadPixmapFromMemory(bytes.data(), bytes.size());
}

std::string TooLargeReason(const std::string& path) {
  std::error_code error;
  const uintmax_t fileBytes = std::filesystem::file_size(PathFromUtf8(path), error);
  if (error) return "";
  if (fileBytes > kMaxFileBytes) {
    constexpr uintmax_t kMegabyte = 1u << 20;
    return "a file of " + std::to_string((fileBytes + kMegabyte - 1) / kMegabyte) + " MB, more than the " +
           std::to_string(kMaxFileBytes / kMegabyte) + " MB Tessarine reads";
  }
  std::vector<uint8_t>& bytes = FileScratch();
  TScratchLease lease(bytes);
  if (!ReadWholeFile(path, bytes)) return "";
  const std::optional<TPictureSize> declared = DeclaredSize(bytes.data(), bytes.size());
  if (!declared || declared->width * declared->height <= kMaxPicturePixels) return "";
  return std::to_string(declared->width) + " x " + std::to_string(declared->height) + " pixels, more than the " +
         std::to_string(kMaxPicturePixels / 1000000) + " megapixels Tessarine reads";
}

TLoadedPicture LoadPicture(const std::string& path, int fitWidth, int fitHeight,
                           std::shared_ptr<TMipPyramid> recycled, const TLoadProgress& progress) {
  if (fitWidth <= 0 || fitHeight <= 0) return {};
  // Taken before the read: a file written meanwhile counts as changed next time.
  std::optional<TFileStamp> source = FileStampOf(path);
  std::vector<uint8_t>& bytes = FileScratch();
  TScratchLease fileLease(bytes);
  if (!ReadWholeFile(path, bytes)) return {};
  std::shared_ptr<TPixmap> base;
  if (recycled && recycled.use_count() == 1 && !recycled->levels.empty() && recycled->levels[0].use_count() == 1) {
    base = std::move(recycled->levels[0]);
  } else {
    base = std::make_shared<TPixmap>();
  }
  // The halved levels are built while the rows arrive, on the other core.
  std::unique_ptr<TPyramidBuilder> builder;
  int reportedRows = 0;
  const TRowsDone rowsDone = [&](int rows) {
    if (!builder) builder = std::make_unique<TPyramidBuilder>(base, std::move(recycled));
    // A decoder reporting every row would wake the builder's thread thousands of times.
    if (rows - reportedRows >= kRowsPerReport || rows == base->height) {
      builder->RowsReady(rows);
      reportedRows = rows;
    }
    return !progress || progress(static_cast<float>(rows) / static_cast<float>(base->height));
  };
  // The decoders without rows in order tell how much of the file they have read instead.
  const TShareDone fileRead = [&](float share) { return !progress || progress(share); };
  if (!Decode(bytes.data(), bytes.size(), *base, rowsDone, fileRead)) return {};
  if (!builder) builder = std::make_unique<TPyramidBuilder>(base, std::move(recycled));
  TLoadedPicture picture;
  picture.full = builder->Finish();
  picture.fitted = ResizePixmap(LevelCovering(*picture.full, fitWidth, fitHeight), fitWidth, fitHeight);
  picture.source = source;
  return picture;
}

std::optional<TFileStamp> FileStampOf(const std::string& path) {
  const std::filesystem::path file = PathFromUtf8(path);
  std::error_code sizeError, timeError;
  TFileStamp stamp{std::filesystem::file_size(file, sizeError), std::filesystem::last_write_time(file, timeError)};
  if (sizeError || timeError) return std::nullopt;
  return stamp;
}
