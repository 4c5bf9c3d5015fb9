#pragma once
// Memory for large pixel buffers, from the system in the way it hands out fastest
// (one implementation per system). On these machines faulting in a fresh 4 KiB page
// costs about 12 us, so a new 36 MB picture cost over 100 ms before a single pixel was
// decoded; backed by 2 MiB pages the same buffer is ready in a few milliseconds.
#include <cstddef>

// `bytes` of memory aligned for any pixel access; never null (throws std::bad_alloc).
void* AllocatePixelBytes(size_t bytes);
// Gives back what AllocatePixelBytes(bytes) returned.
void FreePixelBytes(void* memory, size_t bytes);
