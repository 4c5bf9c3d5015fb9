#pragma once
// The per-format decoders behind the pixmap loader. Each one decodes a whole file held in
// memory into `out`, reusing `out.pixels`' storage when it is large enough, and returns
// false (leaving `out` unspecified) for anything it cannot decode completely, including
// pictures whose declared size exceeds kMaxPicturePixels; that check comes before any
// pixel buffer is allocated.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "imaging/pixmap.h"

bool LooksLikePng(const uint8_t* data, size_t size);
bool LooksLikeJpeg(const uint8_t* data, size_t size);
bool LooksLikeWebp(const uint8_t* data, size_t size);
bool LooksLikeGif(const uint8_t* data, size_t size);
bool LooksLikeBmp(const uint8_t* data, size_t size);
bool LooksLikeTiff(const uint8_t* data, size_t size);

// The formats the loader reads, told apart by their first bytes. TGA has no signature:
// it is what is left.
enum class TPictureFormat { Png, Jpeg, Webp, Gif, Bmp, Tiff, Tga };
TPictureFormat DetectPictureFormat(const uint8_t* data, size_t size);

// Told, as a decode goes, that rows [0, rows) of `out` are final (out has its final shape
// by then), so that work on them can start before the whole picture is there. Returning
// false stops the decode, which then fails. Decoders that produce their rows in order
// report them; the others decode without calling it.
using TRowsDone = std::function<bool(int rows)>;

bool DecodePng(const uint8_t* data, size_t size, TPixmap& out, const TRowsDone& rowsDone = {});
bool DecodeJpeg(const uint8_t* data, size_t size, TPixmap& out, const TRowsDone& rowsDone = {});
bool DecodeWebp(const uint8_t* data, size_t size, TPixmap& out, const TRowsDone& rowsDone = {});
bool DecodeTiff(const uint8_t* data, size_t size, TPixmap& out, const TRowsDone& rowsDone = {});
// Told, as a decode goes, the share of the file read so far (0 to 1), for decoders whose
// rows come in no useful order. Returning false stops the decode, which then fails.
using TShareDone = std::function<bool(float share)>;

// GIF, BMP and TGA. TGA has no signature, so this is the loader of last resort.
bool DecodeWithStb(const uint8_t* data, size_t size, TPixmap& out, const TShareDone& fileRead = {});

// The size a file's header declares, read without decoding any pixel; none when the
// header cannot be read. Only to say why a file was refused: the decoders check the
// size themselves.
struct TPictureSize {
  int64_t width = 0;
  int64_t height = 0;
};
std::optional<TPictureSize> PngDeclaredSize(const uint8_t* data, size_t size);
std::optional<TPictureSize> JpegDeclaredSize(const uint8_t* data, size_t size);
std::optional<TPictureSize> WebpDeclaredSize(const uint8_t* data, size_t size);
std::optional<TPictureSize> TiffDeclaredSize(const uint8_t* data, size_t size);
std::optional<TPictureSize> StbDeclaredSize(const uint8_t* data, size_t size);

// The working memory a decoder may use beside a width x height picture in `format`: what
// kMaxDecodeBytes leaves once the picture is held. Negative when even the picture alone
// does not fit.
int64_t WorkingBytesAllowed(int64_t width, int64_t height, TPixelFormat format);

// Shapes `out` as a width x height picture in `format`, reusing its storage. False when the
// size is not positive or exceeds kMaxPicturePixels.
bool PreparePixmap(TPixmap& out, int64_t width, int64_t height, TPixelFormat format);
