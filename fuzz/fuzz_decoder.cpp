// libFuzzer entry for one decoder: any bytes of its format must decode or give none,
// without crashing, hanging or allocating beyond the load's memory budget. Each binary
// is built for one format (TESSARINE_FUZZ_FORMAT, for instance "png") and goes through
// the loader's own entry, so the format detection is exercised too; inputs of another
// format are rejected, which keeps each corpus on its decoder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "imaging/decoders.h"
#include "imaging/pixmap_loader.h"

namespace {

struct TFuzzedFormat {
  std::string_view name;
  TPictureFormat format;
};

constexpr TFuzzedFormat kFormats[] = {
    {"png", TPictureFormat::Png}, {"jpeg", TPictureFormat::Jpeg}, {"webp", TPictureFormat::Webp},
    {"tiff", TPictureFormat::Tiff},
    {"gif", TPictureFormat::Gif}, {"bmp", TPictureFormat::Bmp},   {"tga", TPictureFormat::Tga},
};

TPictureFormat FuzzedFormat() {
  for (const TFuzzedFormat& entry : kFormats) {
    if (entry.name == TESSARINE_FUZZ_FORMAT) return entry.format;
  }
  std::fprintf(stderr, "unknown fuzzed format %s\n", TESSARINE_FUZZ_FORMAT);
  std::abort();
}

const TPictureFormat kFuzzed = FuzzedFormat();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || DetectPictureFormat(data, size) != kFuzzed) return -1;  // not kept in the corpus
  LoadPixmapFromMemory(data, size);
  return 0;
}
