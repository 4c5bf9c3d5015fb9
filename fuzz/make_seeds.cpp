// Writes the fuzzers' seed corpora: FOLDER/<format>/ holds small valid files of every
// variant the loader handles in that format, made by the same encoders the loader tests
// use.
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "unit/picture_writers.h"

namespace {

// Builds a set of tiny pictures in memory, then writes each to disk. One generated photo supplies
// nearly all the pixels: alpha, grey and palette-index planes are derived from it, and helpers
// interleave, bit-pack or widen these into the sample layouts the encoders take. Each result is
// held with its format and file name, and main turns those two into a path below the folder named
// on the command line. The whole set is encoded before the first file is written.
struct TSeed {
  const char* format;  // the fuzz target's name for it
  // Becomes the file name inside the format's folder, so two seeds of one format must not share
  // it.
  const char* name;
  TBytes bytes;
};

// Takes three bytes from rgb and one from extra for each pixel, so extra needs at least rgb.size()
// / 3 entries and rgb a length divisible by 3. The fourth byte need not be alpha: the result also
// serves as four-component JPEG samples.
TBytes Interleave(const TBytes& rgb, const TBytes& extra) {
  TBytes out;
  for (size_t i = 0, j = 0; i < rgb.size(); i += 3, ++j) out.insert(out.end(), {rgb[i], rgb[i + 1], rgb[i + 2], extra[j]});
  return out;
}

// Packs one 8-bit sample per pixel into rows of `bits`-bit samples, each row whole bytes.
TBytes PackRows(const TBytes& samples, int width, int bits) {
  // The first sample lands in the highest bits: at 2 bits, samples 1, 2, 3, 0 become 01 10 11 00,
  // or 0x6C. bits must divide 8, since a sample is never split across two bytes, and width must be
  // positive for the row offset to advance.
  TBytes out;
  for (size_t row = 0; row < samples.size(); row += static_cast<size_t>(width)) {
    // Bits already filled in the last byte. Starting again at 0 makes each row open a new byte,
    // even if the previous row left one partly filled.
    int used = 0;
    for (int x = 0; x < width; ++x) {
      if (used == 0) out.push_back(0);
      // Only the low bits of a sample survive the mask; it is not scaled down, so a grey of 0x9C
      // packs to 0xC at 4 bits.
      out.back() |= static_cast<uint8_t>((samples[row + static_cast<size_t>(x)] & ((1 << bits) - 1)) << (8 - bits - used));
      used = (used + bits) % 8;
    }
  }
  return out;
}

// Every sample doubled to 16 bits, big-endian as PNG stores it.
TBytes Widen16(const TBytes& samples) {
  TBytes out;
  // Repeating the byte multiplies the value by 257, which maps 0 to 0 and 255 to 65535, the full
  // 16-bit range. With both bytes equal, the sample reads the same in either byte order.
  for (uint8_t sample : samples) out.insert(out.end(), {sample, sample});
  return out;
}

std::vector<TSeed> Seeds() {
  const int w = 24, h = 16;
  const TBytes photo = PhotoLikeRgb(w, h, 1);
  TBytes alpha, grey, indices;
  for (size_t i = 0; i < photo.size(); i += 3) {
    // i is a byte offset, so alpha climbs by 3 per pixel and wraps at 256: 252, 255, 2, 5. The 384
    // pixels are enough to reach every alpha value.
    alpha.push_back(static_cast<uint8_t>(i));
    grey.push_back(photo[i]);
    // The remainder stays within 0 to 3, which fits both the four palette colours below and a
    // 2-bit sample.
    indices.push_back(static_cast<uint8_t>(photo[i] % 4));
  }
  const TBytes rgba = Interleave(photo, alpha);
  TBytes greyAlpha;
  for (size_t i = 0; i < grey.size(); ++i) greyAlpha.insert(greyAlpha.end(), {grey[i], alpha[i]});
  // Four RGB entries: red, green, blue and white. More indices in the pictures would need more
  // entries here.
  const TBytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  const TBytes plainRgb = EncodePng({w, h, PNG_COLOR_TYPE_RGB, 8, photo, {}, {}, false});
  auto jpeg = [&](int components, const TBytes& samples) { return TJpegSpec{w, h, components, samples, true, 80}; };
  TJpegSpec progressive = jpeg(3, photo), arithmetic = jpeg(3, photo), restarts = jpeg(3, photo),
            plainCmyk = jpeg(4, rgba), progressiveGrey = jpeg(1, grey);
  progressive.progressive = progressiveGrey.progressive = true;
  arithmetic.arithmetic = true;
  restarts.restartRows = 1;
  plainCmyk.adobeMarker = false;
  auto tiff = [&](int photometric, int samplesPerPixel, int compression, const TBytes& samples) {
    TTiffSpec spec;
    spec.width = w;
    spec.height = h;
    spec.photometric = photometric;
    spec.samplesPerPixel = samplesPerPixel;
    spec.compression = compression;
    // Two strips for the 16 rows.
    spec.rowsPerStrip = 8;
    spec.samples = samples;
    return spec;
  };
  TTiffSpec tiffTiled = tiff(PHOTOMETRIC_RGB, 3, COMPRESSION_ADOBE_DEFLATE, photo),
            tiffPlanes = tiff(PHOTOMETRIC_RGB, 3, COMPRESSION_PACKBITS, photo),
            tiffYCbCr = tiff(PHOTOMETRIC_RGB, 3, COMPRESSION_JPEG, photo),
            tiffPalette = tiff(PHOTOMETRIC_PALETTE, 1, COMPRESSION_LZW, indices),
            tiffRgba16 = tiff(PHOTOMETRIC_RGB, 4, COMPRESSION_LZW, Widen16(rgba));
  // TIFF tile sides are multiples of 16. The 24-pixel width therefore takes two tiles, the second
  // only half covered by the picture.
  tiffTiled.tileSide = 16;
  tiffPlanes.separatePlanes = true;
  tiffYCbCr.jpegYCbCr = true;
  tiffYCbCr.tileSide = 16;
  // A TIFF colour map holds 16-bit values, here 256 for each of red, green and blue. With all of
  // them equal, every index shows the same mid grey.
  tiffPalette.colormap.assign(3 * 256, 0x8000);
  tiffRgba16.bitsPerSample = 16;  // the samples' byte order does not matter to a seed

  // In palette_trns.png the transparency bytes give the first colour alpha 0 and the second 128;
  // the other two stay opaque. For rgb16_key.png the six bytes are instead one big-endian 16-bit
  // colour: red 1, green 2, blue 3. The zero in the tEXt data separates the keyword from its text.
  // The second frame of animated.gif is the first with its pixels in reverse order, so the frames
  // differ.
  return {
      {"png", "rgb.png", plainRgb},
      {"png", "rgba_interlaced.png", EncodePng({w, h, PNG_COLOR_TYPE_RGBA, 8, rgba, {}, {}, true})},
      {"png", "grey.png", EncodePng({w, h, PNG_COLOR_TYPE_GRAY, 8, grey, {}, {}, false})},
      {"png", "grey1.png", EncodePng({w, h, PNG_COLOR_TYPE_GRAY, 1, PackRows(indices, w, 1), {}, {}, false})},
      {"png", "grey4_interlaced.png", EncodePng({w, h, PNG_COLOR_TYPE_GRAY, 4, PackRows(grey, w, 4), {}, {}, true})},
      {"png", "grey_alpha.png", EncodePng({w, h, PNG_COLOR_TYPE_GRAY_ALPHA, 8, greyAlpha, {}, {}, false})},
      {"png", "palette_trns.png", EncodePng({w, h, PNG_COLOR_TYPE_PALETTE, 8, indices, palette, {0, 128}, false})},
      {"png", "palette2.png", EncodePng({w, h, PNG_COLOR_TYPE_PALETTE, 2, PackRows(indices, w, 2), palette, {}, false})},
      {"png", "rgb16_key.png", EncodePng({w, h, PNG_COLOR_TYPE_RGB, 16, Widen16(photo), {}, {0, 1, 0, 2, 0, 3}, false})},
      {"png", "rgba16.png", EncodePng({w, h, PNG_COLOR_TYPE_RGBA, 16, Widen16(rgba), {}, {}, false})},
      {"png", "text_and_gamma.png",
       InsertAfterPngHeader(InsertAfterPngHeader(plainRgb, PngChunk("tEXt", {'T', 'i', 't', 'l', 'e', 0, 'b', 'o', 'a', 'r', 'd'})),
                            PngChunk("gAMA", {0, 0, 0xB1, 0x8F}))},
      {"jpeg", "rgb.jpg", EncodeJpeg(jpeg(3, photo))},
      {"jpeg", "grey.jpg", EncodeJpeg(jpeg(1, grey))},
      {"jpeg", "cmyk_adobe.jpg", EncodeJpeg(jpeg(4, rgba))},
      {"jpeg", "cmyk_plain.jpg", EncodeJpeg(plainCmyk)},
      {"jpeg", "progressive.jpg", EncodeJpeg(progressive)},
      {"jpeg", "progressive_grey.jpg", EncodeJpeg(progressiveGrey)},
      {"jpeg", "arithmetic.jpg", EncodeJpeg(arithmetic)},
      {"jpeg", "restarts.jpg", EncodeJpeg(restarts)},
      {"webp", "lossless_rgb.webp", EncodeWebp(w, h, 3, photo)},
      {"webp", "lossless_rgba.webp", EncodeWebp(w, h, 4, rgba)},
      {"webp", "lossy_rgb.webp", EncodeLossyWebp(w, h, 3, photo, 75)},
      {"webp", "lossy_rgba.webp", EncodeLossyWebp(w, h, 4, rgba, 75)},
      {"webp", "animated.webp", EncodeAnimatedWebp(w, h, {rgba, rgba})},
      {"tiff", "rgb_strips.tif", EncodeTiff(tiff(PHOTOMETRIC_RGB, 3, COMPRESSION_NONE, photo))},
      {"tiff", "rgb_lzw.tif", EncodeTiff(tiff(PHOTOMETRIC_RGB, 3, COMPRESSION_LZW, photo))},
      {"tiff", "rgb_deflate_tiled.tif", EncodeTiff(tiffTiled)},
      {"tiff", "rgb_packbits_planes.tif", EncodeTiff(tiffPlanes)},
      {"tiff", "ycbcr_jpeg_tiled.tif", EncodeTiff(tiffYCbCr)},
      {"tiff", "grey_jpeg.tif", EncodeTiff(tiff(PHOTOMETRIC_MINISBLACK, 1, COMPRESSION_JPEG, grey))},
      {"tiff", "grey_alpha.tif", EncodeTiff(tiff(PHOTOMETRIC_MINISBLACK, 2, COMPRESSION_NONE, greyAlpha))},
      {"tiff", "palette_lzw.tif", EncodeTiff(tiffPalette)},
      {"tiff", "rgba16_lzw.tif", EncodeTiff(tiffRgba16)},
      {"gif", "still.gif", EncodeGif(w, h, palette, {indices})},
      {"gif", "animated.gif", EncodeGif(w, h, palette, {indices, TBytes(indices.rbegin(), indices.rend())})},
      {"bmp", "rgb.bmp", EncodeBmp(w, h, 3, photo)},
      {"bmp", "rgba.bmp", EncodeBmp(w, h, 4, rgba)},
      {"tga", "rgb_rle.tga", EncodeTga(w, h, 3, photo)},
      {"tga", "rgba_rle.tga", EncodeTga(w, h, 4, rgba)},
      {"tga", "grey_rle.tga", EncodeTga(w, h, 1, grey)},
      {"tga", "rgb_raw.tga", EncodeTga(w, h, 3, photo, false)},
      {"tga", "grey_raw.tga", EncodeTga(w, h, 1, grey, false)},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const TSeed& seed : Seeds()) {
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / seed.format;
    // A folder that already exists is no error, which matters because seeds of one format share
    // it. A real failure throws, and nothing here catches it.
    std::filesystem::create_directories(folder);
    WriteFileBytes((folder / seed.name).string(), seed.bytes);
  }
  return 0;
}
