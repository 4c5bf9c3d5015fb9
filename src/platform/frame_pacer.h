#pragma once
// Software frame pacing for a given rate: periods of 1000 / hertz milliseconds with the
// remainder carried as a fraction (33, 33, 34 ms at 30 Hz). A late frame moves the
// target to the present, so lost time is never caught up.
#include <cstdint>
#include <functional>

class TFramePacer {
 public:
  using TClock = std::function<uint32_t()>;
  using TSleep = std::function<void(uint32_t milliseconds)>;

  TFramePacer(int hertz, TClock clock, TSleep sleep);
  // Waits until the next frame is due.
  void Pace();

 private:
  TClock clock_;
  TSleep sleep_;
  uint32_t period_;
  uint32_t remainderStep_;
  uint32_t hertz_;
  uint32_t remainder_ = 0;
  uint32_t target_;
};
