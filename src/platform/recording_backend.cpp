#include "platform/recording_backend.h"

#include <algorithm>

std::shared_ptr<TPixmap> TRecordingBackend::Grab(int, int, int width, int height) {
  ++grabCount;
  auto pixmap = TPixmap::Create(std::max(width, 0), std::max(height, 0), TPixelFormat::RGBA8);
  for (size_t i = 3; i < pixmap->pixels.size(); i += 4) pixmap->pixels[i] = 255;
  return pixmap;
}

std::vector<TDrawCall> TRecordingBackend::Of(TDrawOp op) const {
  std::vector<TDrawCall> matching;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(matching),
               [op](const TDrawCall& call) { return call.op == op; });
  return matching;
}
