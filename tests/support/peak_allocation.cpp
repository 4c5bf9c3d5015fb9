#include "support/peak_allocation.h"

#include <atomic>
#include <cstddef>

// The sanitizer runtime's allocator interface; weak, so that an unsanitized build links
// and finds them missing.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*)) __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void* pointer) __attribute__((weak));
}

namespace {

std::atomic<bool> measuring{false};
std::atomic<int64_t> heldBytes{0};
std::atomic<int64_t> peakBytes{0};

void Hold(int64_t bytes) {
  const int64_t held = heldBytes.fetch_add(bytes) + bytes;
  int64_t peak = peakBytes.load();
  while (held > peak && !peakBytes.compare_exchange_weak(peak, held)) {
  }
}

void OnMalloc(const volatile void*, size_t size) {
  if (measuring.load(std::memory_order_relaxed)) Hold(static_cast<int64_t>(size));
}

// Called before the block is released, while its size can still be asked.
void OnFree(const volatile void* pointer) {
  if (measuring.load(std::memory_order_relaxed) && pointer) {
    Hold(-static_cast<int64_t>(__sanitizer_get_allocated_size(pointer)));
  }
}

// Installed before main, while the process has one thread, as the interface requires.
const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                            __sanitizer_get_allocated_size != nullptr &&
                            __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;

}  // namespace

bool TPeakAllocation::Available() { return hooksInstalled; }

TPeakAllocation::TPeakAllocation() {
  heldBytes = 0;
  peakBytes = 0;
  measuring = true;
}

TPeakAllocation::~TPeakAllocation() { measuring = false; }

int64_t TPeakAllocation::PeakBytes() const { return peakBytes.load(); }
