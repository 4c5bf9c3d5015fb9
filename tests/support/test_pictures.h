#pragma once
// Small picture files for tests, written as 24-bit BMP (no library needed to make them).
#include <cstdint>
#include <functional>
#include <string>

// Writes a width x height BMP whose pixel (x, y) has colour rgb(x, y) = 0xRRGGBB.
void WriteTestBmp(const std::string& path, int width, int height,
                  const std::function<uint32_t(int x, int y)>& rgb);
// A fresh folder for one test's files, removed by the caller's scope.
std::string MakeTempFolder();
