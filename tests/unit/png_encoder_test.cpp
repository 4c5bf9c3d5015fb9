// The PNG writer, whose pieces are deflated on several threads: what it writes is one
// valid PNG (chunks, CRCs, one zlib stream with its checksum) that libpng reads back to
// exactly the pixels given, whatever the size and however the rows arrive.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "imaging/png_encoder.h"
#include "support/test_pictures.h"

namespace {

// Noise, flat stretches and gradients side by side, so that the filter and the runs
// both have work; alpha varies too.
std::shared_ptr<TPixmap> MixedPicture(int width, int height, TPixelFormat format) {
  auto picture = TPixmap::Create(width, height, format);
  std::mt19937 random(static_cast<unsigned>(width * 31 + height));
  const int bytes = BytesPerPixel(format);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture->Row(y);
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < bytes; ++c) {
        const int region = (x / 7 + y / 5) % 3;
        row[x * bytes + c] = static_cast<uint8_t>(region == 0 ? random() : region == 1 ? 200 : x * 3 + y * 5 + c * 40);
      }
    }
  }
  return picture;
}

bool WritePng(const std::string& path, const TPixmap& picture, int bandRows, std::string& error) {
  std::FILE* stream = std::fopen(path.c_str(), "wb");
  if (!stream) return false;
  bool written = true;
  {
    TPngEncoder encoder(stream, picture.width, picture.height, picture.format);
    for (int first = 0; written && first < picture.height; first += bandRows) {
      auto band = TPixmap::Create(picture.width, std::min(bandRows, picture.height - first), picture.format);
      for (int y = 0; y < band->height; ++y) std::copy_n(picture.Row(first + y), band->pitch, band->Row(y));
      written = encoder.WriteRows(*band);
    }
    written = written && encoder.Finish();
    error = encoder.Error();
  }
  return std::fclose(stream) == 0 && written;
}

uint32_t BigEndian(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// Checks the file's structure on its own, apart from any decoder's leniency: the
// signature, IHDR first, every chunk's CRC, IEND last with nothing after it, and the
// IDAT data together one zlib stream (its Adler-32 checked by inflate) holding exactly
// a filter byte and the bytes of each row.
void ExpectOneValidStream(const std::string& path, size_t rowBytes, int height) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  ASSERT_GT(bytes.size(), 8u);
  ASSERT_EQ(png_sig_cmp(bytes.data(), 0, 8), 0);
  std::vector<uint8_t> data;
  std::vector<std::string> names;
  size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const uint32_t length = BigEndian(&bytes[at]);
    ASSERT_LE(at + 12 + length, bytes.size());
    names.emplace_back(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    const uLong crc = crc32(crc32(0, nullptr, 0), &bytes[at + 4], length + 4);
    EXPECT_EQ(crc, BigEndian(&bytes[at + 8 + length])) << names.back();
    if (names.back() == "IDAT") data.insert(data.end(), &bytes[at + 8], &bytes[at + 8 + length]);
    at += 12 + length;
  }
  EXPECT_EQ(at, bytes.size());
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names.front(), "IHDR");
  EXPECT_EQ(names.back(), "IEND");

  std::vector<uint8_t> inflated((rowBytes + 1) * height + 1);
  z_stream zlib{};
  ASSERT_EQ(inflateInit(&zlib), Z_OK);
  zlib.next_in = data.data();
  zlib.avail_in = static_cast<uInt>(data.size());
  zlib.next_out = inflated.data();
  zlib.avail_out = static_cast<uInt>(inflated.size());
  EXPECT_EQ(inflate(&zlib, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(zlib.avail_in, 0u);
  EXPECT_EQ(zlib.total_out, (rowBytes + 1) * height);
  inflateEnd(&zlib);
}

TEST(PngEncoder, WritesOneValidPngThatDecodesToTheSamePixels) {
  const struct {
    int width, height;
    TPixelFormat format;
    int bandRows;
  } cases[] = {
      {1, 1, TPixelFormat::RGB8, 1},
      {1, 1, TPixelFormat::RGBA8, 1},
      {3, 2, TPixelFormat::RGBA8, 2},        // fewer rows than threads
      {90001, 3, TPixelFormat::RGB8, 3},     // each row a piece of its own
      {1001, 37, TPixelFormat::RGB8, 5},     // odd width, a short last band
      {777, 501, TPixelFormat::RGBA8, 64},
      {1999, 1201, TPixelFormat::RGB8, 300},  // several pieces in every band
  };
  const std::string folder = MakeTempFolder();
  for (const auto& c : cases) {
    const std::string label = std::to_string(c.width) + " x " + std::to_string(c.height);
    const auto picture = MixedPicture(c.width, c.height, c.format);
    const std::string path = folder + "/written.png";
    std::string error;
    ASSERT_TRUE(WritePng(path, *picture, c.bandRows, error)) << label << ": " << error;
    ExpectOneValidStream(path, picture->pitch, c.height);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << label << ": " << image.message;
    EXPECT_EQ(image.format, c.format == TPixelFormat::RGBA8 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB) << label;
    ASSERT_EQ(static_cast<int>(image.width), c.width);
    ASSERT_EQ(static_cast<int>(image.height), c.height);
    std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr)) << label << ": " << image.message;
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), picture->pixels.begin(), picture->pixels.end())) << label;
  }
  std::filesystem::remove_all(folder);
}

TEST(PngEncoder, RefusesRowsThatDoNotFitAndReportsAFullDisk) {
  const auto rows = MixedPicture(40, 10, TPixelFormat::RGB8);
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  {
    TPngEncoder tooNarrow(stream, 41, 10, TPixelFormat::RGB8);
    EXPECT_FALSE(tooNarrow.WriteRows(*rows));
    EXPECT_FALSE(tooNarrow.Error().empty());
  }
  {
    TPngEncoder tooFew(stream, 40, 11, TPixelFormat::RGB8);
    EXPECT_TRUE(tooFew.WriteRows(*rows));
    EXPECT_FALSE(tooFew.Finish());
    EXPECT_EQ(tooFew.Error(), "the picture was not written whole");
  }
  std::fclose(stream);

  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  const auto large = MixedPicture(600, 600, TPixelFormat::RGB8);
  {
    TPngEncoder encoder(full, 600, 600, TPixelFormat::RGB8);
    EXPECT_FALSE(encoder.WriteRows(*large) && encoder.Finish());
    EXPECT_NE(encoder.Error().find("disk full"), std::string::npos) << encoder.Error();
  }
  std::fclose(full);
}

}  // namespace
