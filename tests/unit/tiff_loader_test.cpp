// TIFF through the loader: every layout it claims (sample sizes, colour kinds, alpha,
// compressions, strips, tiles, separate planes, the first of several pages) decodes to the
// pixels written, and the layouts it does not claim are refused.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/pixmap_loader.h"
#include "unit/picture_writers.h"

namespace {

constexpr int kWidth = 37, kHeight = 21;  // odd sizes: partial strips, tiles and subsampling blocks

// A smooth picture, with a sharp edge so that misplaced rows or columns show. JPEG keeps
// it within a few levels without the edge; across a colour edge its shared chroma
// differs by far more, as it is meant to.
TBytes SmoothRgb(bool withEdge = true) {
  TBytes rgb;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool edge = withEdge && x > 2 * kWidth / 3;
      rgb.insert(rgb.end(), {static_cast<uint8_t>(20 + 6 * x), static_cast<uint8_t>(edge ? 230 : 30 + 9 * y),
                             static_cast<uint8_t>(edge ? 40 : 120 + 2 * (x - y))});
    }
  }
  return rgb;
}

// Channel `channel` of every pixel of `rgb`, or their mean for -1.
TBytes Channel(const TBytes& rgb, int channel) {
  TBytes out;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    out.push_back(channel < 0 ? static_cast<uint8_t>((rgb[i] + rgb[i + 1] + rgb[i + 2]) / 3) : rgb[i + channel]);
  }
  return out;
}

// Alpha from fully transparent to opaque, most of it high enough that multiplying it in
// and dividing it out again (libtiff hands alpha multiplied in) changes a colour by at
// most one level.
TBytes Alphas() {
  TBytes alpha;
  for (int i = 0; i < kWidth * kHeight; ++i) alpha.push_back(i % 7 == 0 ? 0 : static_cast<uint8_t>(128 + i % 128));
  return alpha;
}

TBytes Interleaved(const std::vector<TBytes>& planes) {
  TBytes out;
  for (size_t i = 0; i < planes[0].size(); ++i) {
    for (const TBytes& plane : planes) out.push_back(plane[i]);
  }
  return out;
}

// Each 8-bit sample v as the 16-bit sample v * 257 in the machine's byte order; the
// decoder keeps the high byte, so v comes back.
TBytes Widened(const TBytes& samples) {
  TBytes out;
  for (const uint8_t sample : samples) {
    const uint16_t wide = static_cast<uint16_t>(sample * 257);
    uint8_t bytes[2];
    std::memcpy(bytes, &wide, 2);
    out.insert(out.end(), bytes, bytes + 2);
  }
  return out;
}

struct TVariant {
  const char* name;
  TTiffSpec spec;
  TPixelFormat format;
  std::vector<uint32_t> expected;  // 0xAARRGGBB per pixel
  int tolerance;                   // per channel: 0 for lossless files
};

std::vector<uint32_t> Opaque(const TBytes& rgb) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < rgb.size(); i += 3) out.push_back(0xFF000000u | rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  return out;
}

std::vector<uint32_t> OpaqueGrey(const TBytes& grey) {
  std::vector<uint32_t> out;
  for (const uint8_t v : grey) out.push_back(0xFF000000u | v * 0x010101u);
  return out;
}

// Straight colour with alpha.
std::vector<uint32_t> WithAlpha(std::vector<uint32_t> opaque, const TBytes& alpha) {
  for (size_t i = 0; i < opaque.size(); ++i) opaque[i] = (opaque[i] & 0xFFFFFFu) | static_cast<uint32_t>(alpha[i]) << 24;
  return opaque;
}

TTiffSpec Spec(int photometric, int samplesPerPixel, int bitsPerSample, int compression, TBytes samples) {
  TTiffSpec spec;
  spec.width = kWidth;
  spec.height = kHeight;
  spec.photometric = photometric;
  spec.samplesPerPixel = samplesPerPixel;
  spec.bitsPerSample = bitsPerSample;
  spec.compression = compression;
  spec.rowsPerStrip = 4;
  spec.samples = std::move(samples);
  return spec;
}

template <typename Change>
TTiffSpec Changed(TTiffSpec spec, Change change) {
  change(spec);
  return spec;
}

std::vector<TVariant> ClaimedVariants() {
  const TBytes rgb = SmoothRgb(), smooth = SmoothRgb(false);
  const TBytes grey = Channel(rgb, -1);
  const TBytes alpha = Alphas();
  const TBytes rgba = Interleaved({Channel(rgb, 0), Channel(rgb, 1), Channel(rgb, 2), alpha});
  // Colour multiplied by alpha, as a file with associated alpha stores it.
  TBytes premultiplied = rgba;
  for (size_t i = 0; i < premultiplied.size(); i += 4) {
    for (size_t c = 0; c < 3; ++c) premultiplied[i + c] = static_cast<uint8_t>((rgba[i + c] * rgba[i + 3] + 127) / 255);
  }
  const std::vector<uint32_t> opaque = Opaque(rgb), opaqueGrey = OpaqueGrey(grey);
  const std::vector<uint32_t> translucent = WithAlpha(opaque, alpha);
  // Palette: index i is colour (i, 255 - i, i / 2) in 16-bit colormap entries.
  std::vector<uint16_t> colormap(3 * 256);
  std::vector<uint32_t> paletteColours;
  for (int i = 0; i < 256; ++i) {
    colormap[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 257);
    colormap[static_cast<size_t>(256 + i)] = static_cast<uint16_t>((255 - i) * 257);
    colormap[static_cast<size_t>(512 + i)] = static_cast<uint16_t>(i / 2 * 257);
  }
  for (const uint8_t i : grey) paletteColours.push_back(0xFF000000u | i << 16 | (255 - i) << 8 | i / 2);
  TBytes inverted = grey;
  for (uint8_t& v : inverted) v = static_cast<uint8_t>(255 - v);

  const TTiffSpec plainRgb = Spec(PHOTOMETRIC_RGB, 3, 8, COMPRESSION_NONE, rgb);
  const TTiffSpec plainGrey = Spec(PHOTOMETRIC_MINISBLACK, 1, 8, COMPRESSION_NONE, grey);
  const TTiffSpec plainRgba = Changed(Spec(PHOTOMETRIC_RGB, 4, 8, COMPRESSION_LZW, rgba),
                                      [](TTiffSpec& s) { s.extraSample = EXTRASAMPLE_UNASSALPHA; });
  return {
      {"rgb8_uncompressed_strips", plainRgb, TPixelFormat::RGB8, opaque, 0},
      {"rgb8_single_strip", Changed(plainRgb, [](TTiffSpec& s) { s.rowsPerStrip = kHeight; }), TPixelFormat::RGB8,
       opaque, 0},
      {"rgb8_lzw_predictor", Changed(plainRgb, [](TTiffSpec& s) { s.compression = COMPRESSION_LZW; s.predictor = 2; }),
       TPixelFormat::RGB8, opaque, 0},
      {"rgb8_deflate_tiled",
       Changed(plainRgb, [](TTiffSpec& s) { s.compression = COMPRESSION_ADOBE_DEFLATE; s.tileSide = 16; }),
       TPixelFormat::RGB8, opaque, 0},
      {"rgb8_packbits_separate_planes",
       Changed(plainRgb, [](TTiffSpec& s) { s.compression = COMPRESSION_PACKBITS; s.separatePlanes = true; }),
       TPixelFormat::RGB8, opaque, 0},
      {"rgb8_separate_planes_tiled",
       Changed(plainRgb, [](TTiffSpec& s) { s.separatePlanes = true; s.tileSide = 16; }), TPixelFormat::RGB8,
       opaque, 0},
      {"rgb16_lzw_tiled",
       Changed(Spec(PHOTOMETRIC_RGB, 3, 16, COMPRESSION_LZW, Widened(rgb)), [](TTiffSpec& s) { s.tileSide = 16; }),
       TPixelFormat::RGB8, opaque, 0},
      {"rgba8_unassociated_lzw", plainRgba, TPixelFormat::RGBA8, translucent, 1},
      {"rgba8_associated_deflate",
       Changed(plainRgba, [&](TTiffSpec& s) {
         s.extraSample = EXTRASAMPLE_ASSOCALPHA;
         s.compression = COMPRESSION_ADOBE_DEFLATE;
         s.samples = premultiplied;
       }),
       TPixelFormat::RGBA8, translucent, 1},
      {"rgba16_unassociated",
       Changed(plainRgba, [&](TTiffSpec& s) {
         s.bitsPerSample = 16;
         s.compression = COMPRESSION_NONE;
         s.samples = Widened(rgba);
       }),
       TPixelFormat::RGBA8, translucent, 1},
      {"grey8_uncompressed", plainGrey, TPixelFormat::RGB8, opaqueGrey, 0},
      {"grey8_min_is_white_packbits",
       Changed(plainGrey, [&](TTiffSpec& s) {
         s.photometric = PHOTOMETRIC_MINISWHITE;
         s.compression = COMPRESSION_PACKBITS;
         s.samples = inverted;
       }),
       TPixelFormat::RGB8, opaqueGrey, 0},
      {"grey16_deflate", Spec(PHOTOMETRIC_MINISBLACK, 1, 16, COMPRESSION_ADOBE_DEFLATE, Widened(grey)),
       TPixelFormat::RGB8, opaqueGrey, 0},
      {"grey8_alpha_lzw",
       Changed(Spec(PHOTOMETRIC_MINISBLACK, 2, 8, COMPRESSION_LZW, Interleaved({grey, alpha})),
               [](TTiffSpec& s) { s.extraSample = EXTRASAMPLE_UNASSALPHA; }),
       TPixelFormat::RGBA8, WithAlpha(opaqueGrey, alpha), 1},
      {"palette8_lzw",
       Changed(Spec(PHOTOMETRIC_PALETTE, 1, 8, COMPRESSION_LZW, grey), [&](TTiffSpec& s) { s.colormap = colormap; }),
       TPixelFormat::RGB8, paletteColours, 0},
      {"jpeg_ycbcr_strips",
       Changed(Spec(PHOTOMETRIC_RGB, 3, 8, COMPRESSION_JPEG, smooth), [](TTiffSpec& s) {
         s.jpegYCbCr = true;
         s.rowsPerStrip = 16;
       }),
       TPixelFormat::RGB8, Opaque(smooth), 12},
      {"jpeg_ycbcr_tiled",
       Changed(Spec(PHOTOMETRIC_RGB, 3, 8, COMPRESSION_JPEG, smooth), [](TTiffSpec& s) {
         s.jpegYCbCr = true;
         s.tileSide = 16;
       }),
       TPixelFormat::RGB8, Opaque(smooth), 12},
      {"jpeg_rgb", Changed(Spec(PHOTOMETRIC_RGB, 3, 8, COMPRESSION_JPEG, smooth), [](TTiffSpec& s) { s.rowsPerStrip = 8; }),
       TPixelFormat::RGB8, Opaque(smooth), 12},
      {"jpeg_grey", Changed(plainGrey, [](TTiffSpec& s) { s.compression = COMPRESSION_JPEG; s.rowsPerStrip = 8; }),
       TPixelFormat::RGB8, opaqueGrey, 8},
      {"first_of_three_pages", Changed(plainRgb, [](TTiffSpec& s) { s.pages = 3; }), TPixelFormat::RGB8, opaque, 0},
  };
}

// Colours are compared as shown (multiplied by alpha): a fully transparent pixel's colour
// is not part of the picture.
int LargestChannelDifference(uint32_t a, uint32_t b) {
  const int alphaA = static_cast<int>(a >> 24), alphaB = static_cast<int>(b >> 24);
  int largest = std::abs(alphaA - alphaB);
  for (int shift = 0; shift < 24; shift += 8) {
    const int shownA = (static_cast<int>((a >> shift) & 0xFF) * alphaA + 127) / 255;
    const int shownB = (static_cast<int>((b >> shift) & 0xFF) * alphaB + 127) / 255;
    largest = std::max(largest, std::abs(shownA - shownB));
  }
  return largest;
}

TEST(TiffLoaderTest, DecodesEveryClaimedVariant) {
  for (const TVariant& variant : ClaimedVariants()) {
    SCOPED_TRACE(variant.name);
    const TBytes file = EncodeTiff(variant.spec);
    const auto pixmap = LoadPixmapFromMemory(file.data(), file.size());
    ASSERT_NE(pixmap, nullptr);
    ASSERT_EQ(pixmap->width, kWidth);
    ASSERT_EQ(pixmap->height, kHeight);
    EXPECT_EQ(pixmap->format, variant.format);
    int worst = 0, worstIndex = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) {
      const int difference = LargestChannelDifference(pixmap->ReadPixel(i % kWidth, i / kWidth),
                                                      variant.expected[static_cast<size_t>(i)]);
      if (difference > worst) worst = difference, worstIndex = i;
    }
    EXPECT_LE(worst, variant.tolerance) << "at (" << worstIndex % kWidth << ", " << worstIndex / kWidth << ")";
  }
}

TEST(TiffLoaderTest, RefusesLayoutsItDoesNotClaim) {
  const TBytes grey = Channel(SmoothRgb(), -1);
  TBytes bits(static_cast<size_t>((kWidth + 7) / 8 * kHeight), 0x5A);
  TBytes floats;
  for (const uint8_t v : grey) {
    const float sample = v / 255.0f;
    uint8_t bytes[4];
    std::memcpy(bytes, &sample, 4);
    floats.insert(floats.end(), bytes, bytes + 4);
  }
  const struct {
    const char* name;
    TTiffSpec spec;
  } cases[] = {
      {"bilevel", Spec(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_NONE, bits)},
      {"bilevel_fax", Spec(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4, bits)},
      {"palette4", Changed(Spec(PHOTOMETRIC_PALETTE, 1, 4, COMPRESSION_NONE, TBytes(static_cast<size_t>((kWidth + 1) / 2 * kHeight), 0x12)),
                           [](TTiffSpec& s) { s.colormap = std::vector<uint16_t>(3 * 16, 0x8080); })},
      {"float32_grey", Changed(Spec(PHOTOMETRIC_MINISBLACK, 1, 32, COMPRESSION_NONE, floats),
                               [](TTiffSpec& s) { s.sampleFormat = SAMPLEFORMAT_IEEEFP; })},
      {"cmyk", Spec(PHOTOMETRIC_SEPARATED, 4, 8, COMPRESSION_NONE, Interleaved({grey, grey, grey, grey}))},
      // libtiff drops the alpha of 16-bit grey.
      {"grey16_alpha", Changed(Spec(PHOTOMETRIC_MINISBLACK, 2, 16, COMPRESSION_NONE, Widened(Interleaved({grey, grey}))),
                               [](TTiffSpec& s) { s.extraSample = EXTRASAMPLE_UNASSALPHA; })},
      {"grey8_alpha_separate_planes",
       Changed(Spec(PHOTOMETRIC_MINISBLACK, 2, 8, COMPRESSION_NONE, Interleaved({grey, grey})), [](TTiffSpec& s) {
         s.extraSample = EXTRASAMPLE_ASSOCALPHA;
         s.separatePlanes = true;
       })},
      // libtiff's RGBA interface shows a palette's colours but drops the alpha beside them:
      // refused rather than shown opaque.
      {"palette8_alpha_lzw",
       Changed(Spec(PHOTOMETRIC_PALETTE, 2, 8, COMPRESSION_LZW, Interleaved({grey, grey})), [](TTiffSpec& s) {
         s.extraSample = EXTRASAMPLE_UNASSALPHA;
         s.colormap = std::vector<uint16_t>(3 * 256, 0x8080);
       })},
      {"rgb_with_two_extra_samples", Spec(PHOTOMETRIC_RGB, 5, 8, COMPRESSION_NONE,
                                          Interleaved({grey, grey, grey, grey, grey}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TBytes file = EncodeTiff(c.spec);
    EXPECT_EQ(LoadPixmapFromMemory(file.data(), file.size()), nullptr);
  }
}

}  // namespace
