#include "platform/frame_pacer.h"

TFramePacer::TFramePacer(int hertz, TClock clock, TSleep sleep)
    : clock_(std::move(clock)),
      sleep_(std::move(sleep)),
      period_(hertz > 0 ? 1000u / static_cast<uint32_t>(hertz) : 0u),
      remainderStep_(hertz > 0 ? 1000u % static_cast<uint32_t>(hertz) : 0u),
      hertz_(hertz > 0 ? static_cast<uint32_t>(hertz) : 0u),
      target_(clock_()) {}

void TFramePacer::Pace() {
  if (hertz_ == 0) return;  // no rate given: show frames as fast as they come
  target_ += period_;
  remainder_ += remainderStep_;
  if (remainder_ >= hertz_) {
    remainder_ -= hertz_;
    target_ += 1;
  }
  const uint32_t now = clock_();
  // The clock wraps after 49 days: only the signed difference of two readings means anything.
  const int32_t ahead = static_cast<int32_t>(target_ - now);
  if (ahead > 0) {
    sleep_(static_cast<uint32_t>(ahead));
  } else {
    // Late: restart from now instead of shortening the frames that follow.
    target_ = now;
  }
}
