#pragma once
// Reads a picture file into a pixmap. The decoder is chosen by the file's content, not
// its name: PNG (libpng), JPEG (libjpeg-turbo), WebP (libwebp), GIF, BMP and TGA
// (stb_image). Animated files give their first frame. Returns none for a missing,
// empty, truncated, corrupt or unsupported file, and for pictures of more than
// kMaxPicturePixels pixels.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/pixmap.h"

// 64 megapixels: above any camera this tool is used with, and small enough that a
// hostile header cannot make the loader allocate gigabytes.
constexpr int64_t kMaxPicturePixels = 64LL * 1000 * 1000;

std::shared_ptr<TPixmap> LoadPixmap(const std::string& path);
// The same from bytes already in memory (the fuzzer's entry).
std::shared_ptr<TPixmap> LoadPixmapFromMemory(const uint8_t* data, size_t size);

// Loads and fits the picture to exactly width x height in one step; a loader may decode
// at a reduced scale first when that still leaves both sides at least the target size.
std::shared_ptr<TPixmap> LoadPixmapFitted(const std::string& path, int width, int height);
