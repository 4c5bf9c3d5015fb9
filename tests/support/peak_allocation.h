#pragma once
// Measures the most memory held at once while a meter lives, above what was held when it
// started, counting every allocation in the process (the C libraries' too). It rides on
// the sanitizer's allocation hooks, so it works in the sanitized build that scripts/test
// makes; elsewhere Available() is false.
#include <cstdint>

class TPeakAllocation {
 public:
  static bool Available();
  TPeakAllocation();
  ~TPeakAllocation();
  TPeakAllocation(const TPeakAllocation&) = delete;
  TPeakAllocation& operator=(const TPeakAllocation&) = delete;

  int64_t PeakBytes() const;
};
