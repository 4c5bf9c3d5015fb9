/*
 * Serves milliseconds from an installed function if there is one, otherwise from the steady clock.
 */
#include "platform/clock.h"

#include <chrono>

namespace {
std::function<uint32_t()>& ClockSource() {
  static std::function<uint32_t()> source;
  return source;
}
}  // namespace

uint32_t timeGetTime() {
  if (ClockSource()) return ClockSource()();
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // Only the low 32 bits stay, so 4294967296 ms reads as 0.
  return static_cast<uint32_t>(ms);
}

void SetClockSource(std::function<uint32_t()> source) { ClockSource() = std::move(source); }
