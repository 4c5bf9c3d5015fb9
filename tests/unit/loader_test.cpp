// The pixmap loader: every format and variant decodes to the expected pixels, the decoder
// follows the content rather than the name, and hostile files give none.
#include <gtest/gtest.h>
#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imaging/decoders.h"
#include "imaging/pixmap_loader.h"
#include "unit/picture_writers.h"

namespace {

namespace fs = std::filesystem;

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tessarine-loader-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Write(const std::string& name, const TBytes& bytes) {
    const std::string path = (folder_ / name).string();
    WriteFileBytes(path, bytes);
    return path;
  }

  fs::path folder_;
};

// 2 x 2 pictures: the expected pixels are (0, 0), (1, 0), (0, 1), (1, 1) as 0xAARRGGBB.
struct TExactCase {
  const char* name;
  TBytes file;
  TPixelFormat format;
  std::vector<uint32_t> pixels;
};

TBytes PngFile(int colorType, int bitDepth, TBytes samples, TBytes palette = {}, TBytes transparency = {},
               bool interlaced = false) {
  return EncodePng({2, 2, colorType, bitDepth, std::move(samples), std::move(palette), std::move(transparency),
                    interlaced});
}

const TBytes kRgbQuad = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
// Alpha 1 rather than 0: lossless WebP may drop the colour of fully transparent pixels.
const TBytes kRgbaQuad = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 1, 10, 20, 30, 255};
const std::vector<uint32_t> kRgbQuadPixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF0A141E};
const std::vector<uint32_t> kRgbaQuadPixels = {0xFFFF0000, 0x8000FF00, 0x010000FF, 0xFF0A141E};

std::vector<TExactCase> ExactCases() {
  const TBytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  return {
      {"png_rgb", PngFile(PNG_COLOR_TYPE_RGB, 8, kRgbQuad), TPixelFormat::RGB8, kRgbQuadPixels},
      {"png_rgba", PngFile(PNG_COLOR_TYPE_RGBA, 8, kRgbaQuad), TPixelFormat::RGBA8, kRgbaQuadPixels},
      {"png_grey", PngFile(PNG_COLOR_TYPE_GRAY, 8, {0, 64, 128, 255}), TPixelFormat::RGB8,
       {0xFF000000, 0xFF404040, 0xFF808080, 0xFFFFFFFF}},
      // 4-bit grey: 0xF scales to 255 and 0x8 to 0x88; rows are padded to whole bytes.
      {"png_grey4", PngFile(PNG_COLOR_TYPE_GRAY, 4, {0x0F, 0x80}), TPixelFormat::RGB8,
       {0xFF000000, 0xFFFFFFFF, 0xFF888888, 0xFF000000}},
      {"png_grey_alpha", PngFile(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 255, 20, 0, 30, 128, 40, 64}),
       TPixelFormat::RGBA8, {0xFF0A0A0A, 0x00141414, 0x801E1E1E, 0x40282828}},
      {"png_palette", PngFile(PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 0}, palette), TPixelFormat::RGB8,
       {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000}},
      {"png_palette_trns", PngFile(PNG_COLOR_TYPE_PALETTE, 2, {0x10, 0x80}, palette, {0, 100}),
       TPixelFormat::RGBA8, {0x00FF0000, 0x6400FF00, 0xFF0000FF, 0x00FF0000}},
      // 16-bit samples 0xABAB keep 0xAB whether libpng strips or scales.
      {"png_rgb16",
       PngFile(PNG_COLOR_TYPE_RGB, 16,
               {0xAB, 0xAB, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF,
                0, 0, 0, 0, 0xFF, 0xFF, 0x12, 0x12, 0x34, 0x34, 0x56, 0x56}),
       TPixelFormat::RGB8, {0xFFAB0000, 0xFFFF00FF, 0xFF0000FF, 0xFF123456}},
      {"png_grey16_key", PngFile(PNG_COLOR_TYPE_GRAY, 16, {0, 0, 0xFF, 0xFF, 0x80, 0x80, 0, 0}, {}, {0, 0}),
       TPixelFormat::RGBA8, {0x00000000, 0xFFFFFFFF, 0xFF808080, 0x00000000}},
      {"png_interlaced", PngFile(PNG_COLOR_TYPE_RGB, 8, kRgbQuad, {}, {}, true), TPixelFormat::RGB8,
       kRgbQuadPixels},
      {"webp_rgb", EncodeWebp(2, 2, 3, kRgbQuad), TPixelFormat::RGB8, kRgbQuadPixels},
      {"webp_rgba", EncodeWebp(2, 2, 4, kRgbaQuad), TPixelFormat::RGBA8, kRgbaQuadPixels},
      {"bmp_rgb", EncodeBmp(2, 2, 3, kRgbQuad), TPixelFormat::RGB8, kRgbQuadPixels},
      {"bmp_rgba", EncodeBmp(2, 2, 4, kRgbaQuad), TPixelFormat::RGBA8, kRgbaQuadPixels},
      {"tga_rgb", EncodeTga(2, 2, 3, kRgbQuad), TPixelFormat::RGB8, kRgbQuadPixels},
      {"tga_grey", EncodeTga(2, 2, 1, {0, 64, 128, 255}), TPixelFormat::RGB8,
       {0xFF000000, 0xFF404040, 0xFF808080, 0xFFFFFFFF}},
      {"gif_first_frame", EncodeGif(2, 2, palette, {{0, 1, 2, 0}, {2, 2, 2, 2}}), TPixelFormat::RGBA8,
       {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000}},
      {"webp_animated_first_frame",
       EncodeAnimatedWebp(2, 2, {kRgbaQuad, TBytes(16, 255)}), TPixelFormat::RGBA8, kRgbaQuadPixels},
  };
}

TEST_F(LoaderTest, DecodesEveryFormatAndVariantExactly) {
  for (const TExactCase& c : ExactCases()) {
    SCOPED_TRACE(c.name);
    const auto pixmap = LoadPixmap(Write(c.name, c.file));
    ASSERT_NE(pixmap, nullptr);
    ASSERT_EQ(pixmap->width, 2);
    ASSERT_EQ(pixmap->height, 2);
    EXPECT_EQ(pixmap->format, c.format);
    const std::vector<uint32_t> actual = {pixmap->ReadPixel(0, 0), pixmap->ReadPixel(1, 0), pixmap->ReadPixel(0, 1),
                                          pixmap->ReadPixel(1, 1)};
    EXPECT_EQ(actual, c.pixels);
  }
}

// JPEG is lossy: flat 16 x 16 pictures come back within a few levels of their colour.
struct TJpegCase {
  const char* name;
  TJpegSpec spec;
};

TJpegSpec FlatJpeg(int components, std::vector<uint8_t> sample, bool adobeMarker = true) {
  TJpegSpec spec{16, 16, components, {}, adobeMarker, 95};
  for (int i = 0; i < 16 * 16; ++i) spec.samples.insert(spec.samples.end(), sample.begin(), sample.end());
  return spec;
}

TEST_F(LoaderTest, JpegColourGreyAndCmykBecomeRgb) {
  const uint8_t r = 200, g = 100, b = 50;
  const TJpegCase cases[] = {
      {"rgb", FlatJpeg(3, {r, g, b})},
      {"grey", FlatJpeg(1, {r})},
      // Adobe's CMYK is stored inverted: the samples are the remaining paper, ink-free = 255.
      {"cmyk_adobe", FlatJpeg(4, {r, g, b, 255})},
      {"cmyk_plain", FlatJpeg(4, {255 - r, 255 - g, 255 - b, 0}, false)},
      // Half black in Adobe form halves every channel.
      {"cmyk_adobe_with_black", FlatJpeg(4, {255, 255, 255, 128})},
  };
  const uint32_t expected[] = {0xC86432, 0xC8C8C8, 0xC86432, 0xC86432, 0x808080};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto pixmap = LoadPixmap(Write(std::string(cases[i].name) + ".jpg", EncodeJpeg(cases[i].spec)));
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->format, TPixelFormat::RGB8);
    const uint32_t pixel = pixmap->ReadPixel(7, 9);
    for (int shift : {16, 8, 0}) {
      EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF), static_cast<int>((expected[i] >> shift) & 0xFF), 3);
    }
  }
}

TEST_F(LoaderTest, ChoosesTheDecoderByContentAndReadsUnusualPaths) {
  const fs::path odd = folder_ / "dir with spaces" / "Ünïcødé 写真 #1.png";
  fs::create_directories(odd.parent_path());
  // A JPEG under a .png name, in a folder with spaces and a non-ASCII file name.
  WriteFileBytes(odd.string(), EncodeJpeg(FlatJpeg(3, {0, 0, 255})));
  const auto pixmap = LoadPixmap(odd.string());
  ASSERT_NE(pixmap, nullptr);
  EXPECT_EQ(pixmap->width, 16);
  EXPECT_GT(pixmap->ReadPixel(3, 3) & 0xFF, 250u);
}

// A PNG of the given header, followed by one empty IDAT and IEND, with valid CRCs.
TBytes PngWithHeader(uint32_t width, uint32_t height) {
  TBytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  TBytes header;
  for (uint32_t value : {width, height}) {
    for (int shift : {24, 16, 8, 0}) header.push_back(static_cast<uint8_t>(value >> shift));
  }
  header.insert(header.end(), {8, PNG_COLOR_TYPE_RGB, 0, 0, 0});
  for (const TBytes& chunk : {PngChunk("IHDR", header), PngChunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}),
                              PngChunk("IEND", {})}) {
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

// 20000 x 20000 1-bit grey of zeros: about 50 KB on disk, 1.2 GB once expanded to RGB.
TBytes PngBomb() {
  const int side = 20000;
  TPngSpec spec{side, side, PNG_COLOR_TYPE_GRAY, 1, TBytes(static_cast<size_t>(side) * side / 8, 0), {}, {}, false};
  return EncodePng(spec);
}

TBytes FirstHalf(TBytes file) {
  file.resize(file.size() / 2);
  return file;
}

TEST_F(LoaderTest, HostileFilesGiveNone) {
  const TBytes photo = PhotoLikeRgb(64, 48, 7);
  const TBytes hugeJpeg = WithJpegFrameSize(EncodeJpeg({64, 48, 3, photo, true, 90}), 60000, 60000);
  TTiffSpec tiffSpec;
  tiffSpec.width = 64;
  tiffSpec.height = 48;
  tiffSpec.samples = photo;
  const TBytes tiff = EncodeTiff(tiffSpec);
  const std::pair<const char*, TBytes> files[] = {
      {"empty.png", {}},
      {"text.png", TBytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '\n'}},
      {"truncated.png", FirstHalf(EncodePng({64, 48, PNG_COLOR_TYPE_RGB, 8, photo, {}, {}, false}))},
      {"truncated.jpg", FirstHalf(EncodeJpeg({64, 48, 3, photo, true, 90}))},
      {"truncated.webp", FirstHalf(EncodeWebp(64, 48, 3, photo))},
      {"truncated_animated.webp", FirstHalf(EncodeAnimatedWebp(2, 2, {kRgbaQuad, kRgbaQuad}))},
      {"truncated.gif", FirstHalf(EncodeGif(32, 32, {0, 0, 0}, {TBytes(32 * 32, 1)}))},
      {"truncated.bmp", FirstHalf(EncodeBmp(64, 48, 3, photo))},
      {"truncated.tif", FirstHalf(tiff)},
      // 8000 x 8000 run-length TGA in a few dozen bytes: more pixels than its data can hold.
      {"claims_8000.tga", TBytes{0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x1F, 0x40, 0x1F, 24, 0, 0xFF, 1, 2, 3}},
      {"claims_100000.png", PngWithHeader(100000, 100000)},
      {"claims_60000.jpg", hugeJpeg},
      {"bomb.png", PngBomb()},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const std::string path = Write(name, bytes);
    EXPECT_EQ(LoadPixmap(path), nullptr);
    const TLoadedPicture picture = LoadPicture(path, 40, 30);
    EXPECT_EQ(picture.full, nullptr);
    EXPECT_EQ(picture.fitted, nullptr);
    EXPECT_EQ(LoadPixmapFromMemory(bytes.data(), bytes.size()), nullptr);
  }
  EXPECT_EQ(LoadPixmap((folder_ / "missing.png").string()), nullptr);
  EXPECT_EQ(LoadPixmap(folder_.string()), nullptr);
}

// Little-endian `value` written over bytes [at, at + width) of `file`.
TBytes Patched(TBytes file, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
  return file;
}

// A little-endian TIFF whose first directory declares width x height (both < 65536).
TBytes WithTiffSize(TBytes tiff, uint32_t width, uint32_t height) {
  const auto read = [&](size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | tiff[at + i];
    return value;
  };
  const size_t directory = read(4, 4);
  for (size_t entry = directory + 2; entry < directory + 2 + 12 * read(directory, 2); entry += 12) {
    const uint32_t tag = read(entry, 2);
    const int valueBytes = read(entry + 2, 2) == 3 ? 2 : 4;  // SHORT or LONG
    if (tag == 256) tiff = Patched(tiff, entry + 8, width, valueBytes);
    if (tag == 257) tiff = Patched(tiff, entry + 8, height, valueBytes);
  }
  return tiff;
}

// A file refused for its size says so, in every format, with the size its header
// declares; any other file, however bad, is not called too large.
TEST_F(LoaderTest, TooLargeReasonGivesTheDeclaredSize) {
  const TBytes photo = PhotoLikeRgb(64, 48, 7);
  TTiffSpec tiffSpec;
  tiffSpec.width = 64;
  tiffSpec.height = 48;
  tiffSpec.samples = photo;
  const std::string tooLarge = " pixels, more than the 200 megapixels Tessarine reads";
  const struct {
    const char* name;
    TBytes bytes;
    std::string reason;
  } cases[] = {
      {"wide.png", PngWithHeader(20000, 20000), "20000 x 20000" + tooLarge},
      {"wide.jpg", WithJpegFrameSize(EncodeJpeg({64, 48, 3, photo, true, 90}), 20000, 15000), "20000 x 15000" + tooLarge},
      // A lossy frame's sides take 14 bits each, after the RIFF header and the frame's start code.
      {"wide.webp", Patched(Patched(EncodeLossyWebp(64, 48, 3, photo, 80), 26, 16383, 2), 28, 16383, 2),
       "16383 x 16383" + tooLarge},
      {"wide.tif", WithTiffSize(EncodeTiff(tiffSpec), 30000, 20000), "30000 x 20000" + tooLarge},
      {"wide.gif", Patched(Patched(EncodeGif(32, 32, {0, 0, 0}, {TBytes(32 * 32, 1)}), 6, 20000, 2), 8, 20000, 2),
       "20000 x 20000" + tooLarge},
      {"wide.bmp", Patched(Patched(EncodeBmp(64, 48, 3, photo), 18, 20000, 4), 22, 20000, 4), "20000 x 20000" + tooLarge},
      {"wide.tga", Patched(Patched(EncodeTga(64, 48, 3, photo), 12, 20000, 2), 14, 20000, 2), "20000 x 20000" + tooLarge},
      {"photo.png", EncodePng({64, 48, PNG_COLOR_TYPE_RGB, 8, photo, {}, {}, false}), ""},
      {"truncated.jpg", FirstHalf(EncodeJpeg({64, 48, 3, photo, true, 90})), ""},
      {"text.png", TBytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '\n'}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    if (!c.reason.empty()) {
      EXPECT_EQ(LoadPixmap(path), nullptr);
    }
    EXPECT_EQ(TooLargeReason(path), c.reason);
  }
  // Past the file size the loader reads at all, the size of the file is the reason; the
  // file is sparse, so this takes no space.
  const std::string huge = Write("huge.png", PngWithHeader(64, 48));
  fs::resize_file(huge, (uintmax_t{1} << 30) + 1);
  EXPECT_EQ(LoadPixmap(huge), nullptr);
  EXPECT_EQ(TooLargeReason(huge), "a file of 1025 MB, more than the 1024 MB Tessarine reads");
  EXPECT_EQ(TooLargeReason((folder_ / "missing.png").string()), "");
}

// Area-averages `source` to width x height: each target pixel is the mean of the source
// pixels whose centres fall inside its footprint.
std::vector<double> BoxFiltered(const TPixmap& source, int width, int height) {
  std::vector<double> sums(static_cast<size_t>(width) * height * 3, 0.0);
  std::vector<int> counts(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < source.height; ++y) {
    const int ty = (2 * y + 1) * height / (2 * source.height);
    for (int x = 0; x < source.width; ++x) {
      const int tx = (2 * x + 1) * width / (2 * source.width);
      const size_t cell = static_cast<size_t>(ty) * width + tx;
      const uint32_t pixel = source.ReadPixel(x, y);
      for (int c = 0; c < 3; ++c) sums[cell * 3 + c] += (pixel >> (16 - 8 * c)) & 0xFF;
      ++counts[cell];
    }
  }
  for (size_t i = 0; i < sums.size(); ++i) sums[i] /= counts[i / 3];
  return sums;
}

TEST_F(LoaderTest, FittedPictureStaysCloseToAnAreaAverage) {
  // 1280 x 960 to 320 x 188: the fit starts from the quarter-size level (320 x 240); the
  // result must still look like the whole picture averaged down.
  const int width = 1280, height = 960, targetWidth = 320, targetHeight = 188;
  const std::string path = Write("photo.jpg", EncodeJpeg({width, height, 3, PhotoLikeRgb(width, height, 3), true, 90}));
  const TLoadedPicture picture = LoadPicture(path, targetWidth, targetHeight);
  const auto& fitted = picture.fitted;
  const auto full = LoadPixmap(path);
  ASSERT_NE(fitted, nullptr);
  ASSERT_NE(full, nullptr);
  ASSERT_EQ(fitted->width, targetWidth);
  ASSERT_EQ(fitted->height, targetHeight);
  const std::vector<double> reference = BoxFiltered(*full, targetWidth, targetHeight);
  double totalDifference = 0.0;
  for (int y = 0; y < targetHeight; ++y) {
    for (int x = 0; x < targetWidth; ++x) {
      const uint32_t pixel = fitted->ReadPixel(x, y);
      for (int c = 0; c < 3; ++c) {
        const double expected = reference[(static_cast<size_t>(y) * targetWidth + x) * 3 + c];
        totalDifference += std::abs(static_cast<double>((pixel >> (16 - 8 * c)) & 0xFF) - expected);
      }
    }
  }
  // About 0.6 levels here; plain bilinear from the full-size decode, which skips most
  // source pixels, lands near 1.8.
  EXPECT_LT(totalDifference / (targetWidth * targetHeight * 3), 1.0);
}

TEST_F(LoaderTest, LoadedPictureKeepsTheFullDecodeAndFitsItsCoveringLevel) {
  const TBytes photo = PhotoLikeRgb(90, 70, 11);
  const std::pair<const char*, TBytes> files[] = {
      {"fit.png", EncodePng({90, 70, PNG_COLOR_TYPE_RGB, 8, photo, {}, {}, false})},
      {"fit.jpg", EncodeJpeg({90, 70, 3, photo, true, 90})},
      {"fit.webp", EncodeWebp(90, 70, 3, photo)},
      {"fit.bmp", EncodeBmp(90, 70, 3, photo)},
  };
  // 37 x 23 is covered by the half-size level (45 x 35) but not by the quarter (23 x 18);
  // 50 x 23 only by the picture itself.
  struct TFit {
    int width, height;
    size_t level;
  };
  for (const auto& [name, bytes] : files) {
    const std::string path = Write(name, bytes);
    const auto full = LoadPixmap(path);
    ASSERT_NE(full, nullptr);
    for (const TFit fit : {TFit{37, 23, 1}, TFit{50, 23, 0}}) {
      SCOPED_TRACE(std::string(name) + " to " + std::to_string(fit.width));
      const TLoadedPicture picture = LoadPicture(path, fit.width, fit.height);
      ASSERT_NE(picture.full, nullptr);
      ASSERT_NE(picture.fitted, nullptr);
      EXPECT_EQ(picture.full->Base().pixels, full->pixels);
      // The halved levels, built while the rows arrived, are those of the whole picture.
      const auto expected = BuildMipPyramid(full->Copy());
      ASSERT_EQ(picture.full->levels.size(), expected->levels.size());
      for (size_t k = 0; k < expected->levels.size(); ++k) {
        EXPECT_EQ(picture.full->levels[k]->pixels, expected->levels[k]->pixels) << "level " << k;
      }
      EXPECT_EQ(picture.fitted->pixels, ResizePixmap(*picture.full->levels[fit.level], fit.width, fit.height)->pixels);
    }
  }
}

TEST_F(LoaderTest, RowDecodersReportFinalRowsInOrderAndStopWhenTold) {
  const TBytes photo = PhotoLikeRgb(40, 70, 5);
  // WebP is handed over in slices of 64 KiB: this one takes several.
  const TBytes widePhoto = PhotoLikeRgb(1200, 70, 5);
  struct TRowDecoder {
    const char* name;
    bool (*decode)(const uint8_t*, size_t, TPixmap&, const TRowsDone&);
    TBytes bytes;
  };
  const TRowDecoder files[] = {
      {"jpeg", DecodeJpeg, EncodeJpeg({40, 70, 3, photo, true, 90})},
      {"png", DecodePng, EncodePng({40, 70, PNG_COLOR_TYPE_RGB, 8, photo, {}, {}, false})},
      {"webp", DecodeWebp, EncodeWebp(1200, 70, 3, widePhoto)},
  };
  for (const auto& [name, decode, bytes] : files) {
    SCOPED_TRACE(name);
    std::vector<int> reports;
    TPixmap out;
    ASSERT_TRUE(decode(bytes.data(), bytes.size(), out, [&](int rows) {
      reports.push_back(rows);
      return true;
    }));
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_GT(reports.front(), 0);
    EXPECT_EQ(reports.back(), 70);

    int calls = 0;
    EXPECT_FALSE(decode(bytes.data(), bytes.size(), out, [&](int) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
  }
}

// GIF, BMP and TGA give their rows in no useful order: they tell the share of the file
// read instead, and stop when told.
TEST_F(LoaderTest, StbDecodersTellTheShareOfTheFileReadAndStopWhenTold) {
  // Files of several hundred kilobytes: a few stretches each.
  const int width = 1200, height = 800;
  const TBytes photo = PhotoLikeRgb(width, height, 3);
  // Four colours in a pattern that LZW shrinks little.
  const TBytes palette{0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 255, 255};
  TBytes indices;
  for (size_t i = 0; i < photo.size(); i += 3) indices.push_back(static_cast<uint8_t>((photo[i] ^ photo[i + 1] * 7) & 3));
  const struct {
    const char* name;
    TBytes file;
  } files[] = {
      {"bmp", EncodeBmp(width, height, 3, photo)},
      {"tga", EncodeTga(width, height, 3, photo, false)},
      {"gif", EncodeGif(width, height, palette, {indices})},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    std::vector<float> shares;
    TPixmap out;
    ASSERT_TRUE(DecodeWithStb(bytes.data(), bytes.size(), out, [&](float share) {
      shares.push_back(share);
      return true;
    }));
    EXPECT_EQ(out.width, width);
    ASSERT_FALSE(shares.empty());
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_GT(shares.front(), 0.0f);
    EXPECT_LE(shares.back(), 1.0f);
    TPixmap whole;
    ASSERT_TRUE(DecodeWithStb(bytes.data(), bytes.size(), whole));
    EXPECT_EQ(out.pixels, whole.pixels);

    int calls = 0;
    EXPECT_FALSE(DecodeWithStb(bytes.data(), bytes.size(), out, [&](float) { return ++calls < 1; }));
    EXPECT_EQ(calls, 1);
  }
}

// WebP's rows arrive slice by slice; the picture is still exactly the one libwebp gives
// in one call, lossy or lossless, with alpha or without.
TEST_F(LoaderTest, WebpDecodedInSlicesIsLibwebpsOwnDecode) {
  // Each large enough to take several slices: lossy files are the smaller ones.
  auto withAlpha = [](const TBytes& rgb) {
    TBytes rgba;
    for (size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], rgb[i]});
    return rgba;
  };
  const TBytes large = PhotoLikeRgb(1600, 600, 9), small = PhotoLikeRgb(700, 300, 9);
  const struct {
    const char* name;
    TBytes file;
    int width, channels;
  } files[] = {
      {"lossy", EncodeLossyWebp(1600, 600, 3, large, 95), 1600, 3},
      {"lossy with alpha", EncodeLossyWebp(1600, 600, 4, withAlpha(large), 95), 1600, 4},
      {"lossless with alpha", EncodeWebp(700, 300, 4, withAlpha(small)), 700, 4},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    int w = 0, h = 0;
    std::unique_ptr<uint8_t, void (*)(void*)> whole(
        file.channels == 4 ? WebPDecodeRGBA(file.file.data(), file.file.size(), &w, &h)
                           : WebPDecodeRGB(file.file.data(), file.file.size(), &w, &h),
        WebPFree);
    ASSERT_NE(whole, nullptr);
    int reports = 0;
    TPixmap out;
    ASSERT_TRUE(DecodeWebp(file.file.data(), file.file.size(), out, [&](int) { return ++reports > 0; }));
    EXPECT_GT(reports, 1) << "the file should take several slices";
    ASSERT_EQ(out.pitch, file.width * file.channels);
    EXPECT_TRUE(std::equal(out.pixels.begin(), out.pixels.end(), whole.get()));
  }
}

}  // namespace
