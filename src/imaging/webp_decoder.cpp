// WebP through libwebp: still pictures become RGB8 or RGBA8 as the file has alpha, decoded
// incrementally so that their rows are reported as they come; animations give their
// first frame, composed on the canvas, as RGBA8.
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "imaging/decoders.h"
#include "imaging/pixmap_loader.h"

namespace {

// libwebp's own memory per pixel beside the picture it writes: a lossless picture is
// decoded whole as 32-bit ARGB before it is converted; a lossy one needs only a few rows,
// plus a plane for its alpha (one byte per pixel, and 32-bit ARGB while that plane is
// decoded losslessly); an animation is composed on two 32-bit canvases besides the
// decoding of its frame.
int64_t WorkingBytesPerPixel(const WebPBitstreamFeatures& features) {
  constexpr int64_t kLossless = 4, kLossyAlpha = 1 + 4, kCanvases = 2 * 4;
  if (features.has_animation) return kCanvases + kLossyAlpha;
  if (features.format == 1) return features.has_alpha ? kLossyAlpha : 0;
  return kLossless;  // lossless, or a still whose kind the header leaves open
}

// The file is handed to the decoder a slice at a time: between slices the rows it has
// finished are reported, and a stopped load ends there.
constexpr size_t kSliceBytes = 64 * 1024;

bool DecodeStill(const uint8_t* data, size_t size, bool alpha, int width, int height, TPixmap& out,
                 const TRowsDone& rowsDone) {
  if (!PreparePixmap(out, width, height, alpha ? TPixelFormat::RGBA8 : TPixelFormat::RGB8)) return false;
  std::unique_ptr<WebPIDecoder, void (*)(WebPIDecoder*)> decoder(
      WebPINewRGB(alpha ? MODE_RGBA : MODE_RGB, out.pixels.data(), out.pixels.size(), out.pitch), WebPIDelete);
  if (!decoder) return false;
  int reported = 0;
  for (size_t given = std::min(size, kSliceBytes);; given = std::min(size, given + kSliceBytes)) {
    const VP8StatusCode status = WebPIUpdate(decoder.get(), data, given);
    if (status == VP8_STATUS_OK) return !rowsDone || rowsDone(height);
    // Suspended with the whole file given: it is truncated.
    if (status != VP8_STATUS_SUSPENDED || given == size) return false;
    int rows = 0;
    if (rowsDone && WebPIDecGetRGB(decoder.get(), &rows, nullptr, nullptr, nullptr) && rows > reported) {
      reported = rows;
      if (!rowsDone(rows)) return false;
    }
  }
}

bool DecodeFirstFrame(const uint8_t* data, size_t size, TPixmap& out) {
  const WebPData webpData{data, size};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return false;
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&webpData, &options);
  if (!decoder) return false;
  WebPAnimInfo info;
  uint8_t* frame = nullptr;
  int timestamp = 0;
  bool ok = WebPAnimDecoderGetInfo(decoder, &info) && WebPAnimDecoderGetNext(decoder, &frame, &timestamp) &&
            PreparePixmap(out, info.canvas_width, info.canvas_height, TPixelFormat::RGBA8);
  if (ok) std::memcpy(out.pixels.data(), frame, out.pixels.size());
  WebPAnimDecoderDelete(decoder);
  return ok;
}

}  // namespace

bool LooksLikeWebp(const uint8_t* data, size_t size) {
  return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

std::optional<TPictureSize> WebpDeclaredSize(const uint8_t* data, size_t size) {
  int width = 0;
  int height = 0;
  if (!WebPGetInfo(data, size, &width, &height)) return std::nullopt;
  return TPictureSize{width, height};
}

bool DecodeWebp(const uint8_t* data, size_t size, TPixmap& out, const TRowsDone& rowsDone) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) return false;
  // For an animation these are the canvas's sides, which bound every frame.
  const int64_t pixels = int64_t{features.width} * features.height;
  if (pixels > kMaxPicturePixels) return false;
  const bool alpha = features.has_alpha || features.has_animation;
  const TPixelFormat format = alpha ? TPixelFormat::RGBA8 : TPixelFormat::RGB8;
  if (pixels * WorkingBytesPerPixel(features) > WorkingBytesAllowed(features.width, features.height, format)) {
    return false;
  }
  if (features.has_animation) return DecodeFirstFrame(data, size, out);
  return DecodeStill(data, size, features.has_alpha, features.width, features.height, out, rowsDone);
}
