// Linux: buffers from a quarter of a huge page up are rounded up to whole 2 MiB pages,
// start on a 2 MiB boundary and ask the kernel for transparent huge pages, so faulting
// them in takes one fault per 2 MiB instead of one per 4 KiB. The rounding wastes less
// than 2 MiB per buffer, on buffers of which a picture has only a few. Where huge pages
// are off the advice is ignored and the buffer works as any other.
#include <sys/mman.h>

#include <new>

#include "platform/system_pages.h"

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kSmallestHuge = kHugePage / 4;

size_t WholeHugePages(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* AllocatePixelBytes(size_t bytes) {
  if (bytes < kSmallestHuge) return ::operator new(bytes);
  const size_t rounded = WholeHugePages(bytes);
  void* memory = ::operator new(rounded, std::align_val_t{kHugePage});
  madvise(memory, rounded, MADV_HUGEPAGE);
  return memory;
}

void FreePixelBytes(void* memory, size_t bytes) {
  if (bytes < kSmallestHuge) {
    ::operator delete(memory);
  } else {
    ::operator delete(memory, std::align_val_t{kHugePage});
  }
}
