// libFuzzer entry for the picture loader: any bytes must decode or give none, without
// crashing, hanging or allocating beyond the pixel limit.
#include <cstddef>
#include <cstdint>

#include "platform/pixmap_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadPixmapFromMemory(data, size);
  return 0;
}
