#pragma once
#include <cstdint>
#include <functional>

// The millisecond clock: a 32-bit counter that wraps, so callers always compare two
// readings through a 32-bit signed difference.
uint32_t timeGetTime();

// Replaces the clock (tests drive time by hand); an empty function restores the real one.
void SetClockSource(std::function<uint32_t()> source);
