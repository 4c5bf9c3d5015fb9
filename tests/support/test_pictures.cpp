/*
 * Makes the files and pixel data that tests feed to the program. WriteTestBmp builds the whole
 * file in memory, headers first and then padded rows, and writes it out in one go.
 */
#include "support/test_pictures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace {
// Low byte first, as BMP stores numbers: 0x1234 goes out as 0x34, 0x12. Put32 keeps that order by
// sending its low half first.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(value & 0xFF);
  out.push_back((value >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
}  // namespace

void WriteTestBmp(const std::string& path, int width, int height,
                  const std::function<uint32_t(int x, int y)>& rgb) {
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  // The pixels start at byte 54, after a 14-byte file header and a 40-byte info header.
  Put32(out, 54 + imageBytes);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));  // positive: rows stored bottom-up
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, imageBytes);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = height - 1; y >= 0; --y) {
    const size_t rowStart = out.size();
    for (int x = 0; x < width; ++x) {
      const uint32_t c = rgb(x, y);
      // Blue goes first, then green and red.
      out.push_back(c & 0xFF);
      out.push_back((c >> 8) & 0xFF);
      out.push_back((c >> 16) & 0xFF);
    }
    out.resize(rowStart + rowBytes, 0);
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                              static_cast<std::streamsize>(out.size()));
}

std::string MakeTempFolder() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/tessarine-test-XXXXXX";
  const char* folder = mkdtemp(pattern);
  return folder ? folder : "/tmp";
}

std::shared_ptr<TPixmap> RandomPixmap(int width, int height, TPixelFormat format, unsigned seed) {
  auto pixmap = TPixmap::Create(width, height, format);
  std::mt19937 random(seed);
  // Keeps the low byte of each draw. The generator's sequence is fixed by the C++ standard, so a
  // seed gives the same noise everywhere.
  for (uint8_t& byte : pixmap->pixels) byte = static_cast<uint8_t>(random());
  return pixmap;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
