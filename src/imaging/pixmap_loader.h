#pragma once
// Reads a picture file into a pixmap. The decoder is chosen by the file's content, not
// its name: PNG (libpng), JPEG (libjpeg-turbo), WebP (libwebp), TIFF (libtiff), GIF, BMP
// and TGA (stb_image). Animated files give their first frame. Returns none for a missing,
// empty, truncated, corrupt or unsupported file, and for pictures of more than
// kMaxPicturePixels pixels.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "imaging/mip_pyramid.h"
#include "imaging/pixmap.h"

// 200 megapixels: above any camera this tool is used with and above a 2400 dpi scan of
// a 150 x 100 mm board (134 megapixels), and small enough that a hostile header cannot
// make the loader allocate gigabytes. A deep fuzzing campaign
// builds with a smaller limit (TESSARINE_PIXEL_LIMIT), so that its time goes into the
// decoders' logic rather than into filling the pixels of huge declared sizes.
#ifdef TESSARINE_PIXEL_LIMIT
constexpr int64_t kMaxPicturePixels = TESSARINE_PIXEL_LIMIT;
#else
constexpr int64_t kMaxPicturePixels = 200LL * 1000 * 1000;
#endif
// The most memory one decode may take besides the file's own bytes: room for a picture at
// the pixel limit in RGBA8, plus 64 MB of the decoder's own working memory. A picture
// whose decoder needs more working memory than its own pixels leave of this (large
// animations, large progressive JPEGs, large GIFs) is refused, so no file, however it
// is made, can make a load take more.
constexpr int64_t kMaxDecodeBytes = kMaxPicturePixels * 4 + 64LL * 1000 * 1000;

std::shared_ptr<TPixmap> LoadPixmap(const std::string& path);
// The same from bytes already in memory (the fuzzer's entry).
std::shared_ptr<TPixmap> LoadPixmapFromMemory(const uint8_t* data, size_t size);

// Why the file at `path` is too large to load, such as "30000 x 20000 pixels, more than
// the 200 megapixels Tessarine reads"; empty when its size is not why it fails. Reads the
// file: for after a failed load, off the frame.
std::string TooLargeReason(const std::string& path);

// One version of a file: its size and when it was last written. A file whose stamp has
// not changed holds what it held.
struct TFileStamp {
  uintmax_t size = 0;
  std::filesystem::file_time_type written;
  bool operator==(const TFileStamp&) const = default;
};
// None when the file cannot be looked at.
std::optional<TFileStamp> FileStampOf(const std::string& path);

// A picture as a slot keeps it: at full resolution with its halved levels, and fitted to
// an exact size; `source` is the version of the file it was read from.
struct TLoadedPicture {
  std::shared_ptr<TMipPyramid> full;
  std::shared_ptr<TPixmap> fitted;
  std::optional<TFileStamp> source;
};

// Loads the picture at full resolution and fits it to exactly fitWidth x fitHeight. The
// fit resamples the smallest halved level that still covers the target, which is close
// to an area average: a plain bilinear fit from a picture several times larger would
// skip most of its pixels and turn fine detail into moire. `recycled`, a picture that
// nobody else holds any more, lends its storage. Both parts are none on failure.
//
// `progress`, when given, is told the share of the picture decoded so far (0 to 1) as
// the load goes: by the decoders that produce their rows in order (JPEG, PNG without
// interlacing, TIFF, still WebP) as rows, by GIF, BMP and TGA as the share of the file
// read; returning false stops the load, which then gives none.
using TLoadProgress = std::function<bool(float done)>;
TLoadedPicture LoadPicture(const std::string& path, int fitWidth, int fitHeight,
                           std::shared_ptr<TMipPyramid> recycled = nullptr, const TLoadProgress& progress = {});
