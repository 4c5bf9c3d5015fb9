// Windows: large pages need a privilege ordinary users do not have, so pixel buffers come
// from the ordinary heap.
#include <new>

#include "platform/system_pages.h"

void* AllocatePixelBytes(size_t bytes) { return ::operator new(bytes); }

void FreePixelBytes(void* memory, size_t) { ::operator delete(memory); }
