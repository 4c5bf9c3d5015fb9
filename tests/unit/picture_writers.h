#pragma once
// Encoders for small picture files of every format the loader reads, in the variants it
// must handle. The loader tests use them, and the fuzzer's seed corpus is made from them.
#include <cstdint>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

// A PNG in its native layout: `samples` holds the packed rows exactly as the PNG stores
// them (16-bit samples big-endian, sub-byte samples packed from the high bit).
struct TPngSpec {
  int width = 0;
  int height = 0;
  int colorType = 0;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  TBytes samples;
  TBytes palette;       // R, G, B triples for palette pictures
  TBytes transparency;  // tRNS: alpha per palette entry, or one 16-bit grey / RGB key
  bool interlaced = false;
};
TBytes EncodePng(const TPngSpec& spec);

// A JPEG from interleaved samples with 1 (grey), 3 (RGB) or 4 (CMYK) components. CMYK is
// written with or without Adobe's marker; the samples are stored as given either way.
struct TJpegSpec {
  int width = 0;
  int height = 0;
  int components = 3;
  TBytes samples;
  bool adobeMarker = true;
  int quality = 95;
};
TBytes EncodeJpeg(const TJpegSpec& spec);

// A lossless WebP from RGB or RGBA samples.
TBytes EncodeWebp(int width, int height, int channels, const TBytes& samples);
// An animated WebP whose frames, all RGBA covering the whole canvas, come in order.
TBytes EncodeAnimatedWebp(int width, int height, const std::vector<TBytes>& rgbaFrames);

// A GIF89a with a 4-colour global palette and one frame per index list (one palette index
// per pixel, row by row, each frame covering the whole canvas).
TBytes EncodeGif(int width, int height, const TBytes& paletteRgb, const std::vector<TBytes>& frames);

// BMP and TGA (run-length encoded) from 1, 3 or 4 channel samples.
TBytes EncodeBmp(int width, int height, int channels, const TBytes& samples);
TBytes EncodeTga(int width, int height, int channels, const TBytes& samples);

// A small photo-like RGB picture (gradients, an edge and noise), deterministic per seed.
TBytes PhotoLikeRgb(int width, int height, unsigned seed);

void WriteFileBytes(const std::string& path, const TBytes& bytes);
