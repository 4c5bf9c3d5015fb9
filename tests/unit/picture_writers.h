#pragma once
// Encoders for small picture files of every format the loader reads, in the variants it
// must handle. The loader tests use them, and the fuzzer's seed corpus is made from them.
#include <cstdint>
#include <optional>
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
// One PNG chunk (length, type, payload, CRC). `declaredLength`, when given, goes into the
// length field instead of the payload's size, as a hostile file would have it.
TBytes PngChunk(const char* type, const TBytes& payload, std::optional<uint32_t> declaredLength = {});
// `png` with `chunk` placed right after its header chunk.
TBytes InsertAfterPngHeader(TBytes png, const TBytes& chunk);

// A JPEG from interleaved samples with 1 (grey), 3 (RGB) or 4 (CMYK) components. CMYK is
// written with or without Adobe's marker; the samples are stored as given either way.
struct TJpegSpec {
  int width = 0;
  int height = 0;
  int components = 3;
  TBytes samples;
  bool adobeMarker = true;
  int quality = 95;
  bool progressive = false;
  bool arithmetic = false;
  int restartRows = 0;  // a restart marker every this many MCU rows; 0 for none
};
TBytes EncodeJpeg(const TJpegSpec& spec);
// `jpeg` with its frame header claiming width x height; the data stays as it was.
TBytes WithJpegFrameSize(TBytes jpeg, int width, int height);

// A lossless WebP from RGB or RGBA samples.
TBytes EncodeWebp(int width, int height, int channels, const TBytes& samples);
// A lossy WebP from RGB or RGBA samples (the alpha is kept losslessly beside the colour).
TBytes EncodeLossyWebp(int width, int height, int channels, const TBytes& samples, int quality);
// An animated WebP whose frames, all RGBA covering the whole canvas, come in order.
TBytes EncodeAnimatedWebp(int width, int height, const std::vector<TBytes>& rgbaFrames);

// A GIF89a with a 4-colour global palette and one frame per index list (one palette index
// per pixel, row by row, each frame covering the whole canvas).
TBytes EncodeGif(int width, int height, const TBytes& paletteRgb, const std::vector<TBytes>& frames);

// BMP and TGA (run-length encoded unless asked otherwise) from 1, 3 or 4 channel samples.
TBytes EncodeBmp(int width, int height, int channels, const TBytes& samples);
TBytes EncodeTga(int width, int height, int channels, const TBytes& samples, bool runLength = true);

// A TIFF written by libtiff. `samples` holds the pixels interleaved in `samplesPerPixel`
// samples of `bitsPerSample` bits (16-bit ones in the machine's order, as libtiff takes
// them; samples of under 8 bits packed, each row whole bytes), even when the file stores
// the planes apart. With `tileSide`, the file is tiled
// with square tiles of that side; otherwise it has strips of `rowsPerStrip` rows.
struct TTiffSpec {
  int width = 0;
  int height = 0;
  int photometric = 2;       // PHOTOMETRIC_*
  int compression = 1;       // COMPRESSION_*
  int samplesPerPixel = 3;
  int bitsPerSample = 8;
  int sampleFormat = 1;      // SAMPLEFORMAT_*
  int extraSample = 2;       // EXTRASAMPLE_* of a sample beyond the colour ones
  bool separatePlanes = false;
  int rowsPerStrip = 1;
  int tileSide = 0;
  int predictor = 1;         // for LZW and Deflate
  int jpegQuality = 95;
  bool jpegYCbCr = false;    // JPEG: store YCbCr, handing libtiff RGB to convert
  std::vector<uint16_t> colormap;  // palette: 3 x 2^bitsPerSample entries, R then G then B
  TBytes samples;
  int pages = 1;             // further pages repeat the first with inverted samples
};
TBytes EncodeTiff(const TTiffSpec& spec);

// A small photo-like RGB picture (gradients, an edge and noise), deterministic per seed.
TBytes PhotoLikeRgb(int width, int height, unsigned seed);

void WriteFileBytes(const std::string& path, const TBytes& bytes);
