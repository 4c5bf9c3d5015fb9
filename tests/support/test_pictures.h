#pragma once
// Small picture files for tests, written as 24-bit BMP (no library needed to make them),
// and the folders and files around them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "imaging/pixmap.h"

// Writes a width x height BMP whose pixel (x, y) has colour rgb(x, y) = 0xRRGGBB.
void WriteTestBmp(const std::string& path, int width, int height,
                  const std::function<uint32_t(int x, int y)>& rgb);
// A fresh folder for one test's files, removed by the caller's scope.
std::string MakeTempFolder();
// A file's whole content; empty when it cannot be read.
std::string ReadAll(const std::string& path);
// A pixmap of noise: every byte drawn from a generator seeded with `seed`.
std::shared_ptr<TPixmap> RandomPixmap(int width, int height, TPixelFormat format, unsigned seed);
