#include "platform/frame_gate.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace {

// Any value, so that a frame that has drawn nothing since its clear has a fingerprint.
constexpr uint64_t kClearedFrame = 0x5EED0F7E55A21E00u;

// A 64-bit fingerprint of a sequence of words. Each word is folded in through a full
// avalanche mix, so nearby values (a rectangle one pixel over, one colour level up)
// give unrelated fingerprints and two different frames share one by chance only.
class TFingerprint {
 public:
  explicit TFingerprint(uint64_t& value) : value_(value) {}

  void Add(uint64_t word) {
    uint64_t x = value_ ^ word;
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9u;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBu;
    value_ = x ^ (x >> 31);
  }
  void Add(int value) { Add(static_cast<uint64_t>(static_cast<uint32_t>(value))); }
  // The bits, not the value: 0.0 and -0.0 differ, and a NaN matches only itself.
  void Add(float value) { Add(uint64_t{std::bit_cast<uint32_t>(value)}); }
  void Add(const std::string& text) {
    Add(uint64_t{text.size()});
    for (size_t at = 0; at < text.size(); at += 8) {
      uint64_t chunk = 0;
      std::memcpy(&chunk, text.data() + at, std::min<size_t>(8, text.size() - at));
      Add(chunk);
    }
  }

 private:
  uint64_t& value_;
};

void AddState(TFingerprint& print, const TDrawState& s) {
  for (int value : {s.r, s.g, s.b, s.blend, s.viewport.x, s.viewport.y, s.viewport.width, s.viewport.height,
                    s.polygonMode}) {
    print.Add(value);
  }
  for (float value : {s.alpha, s.rotation, s.scaleX, s.scaleY, s.originX, s.originY}) print.Add(value);
}

// Every field a backend draws from. An image counts by its version, which names its
// pixels (and so their size), and by its flags (filtering).
void AddCall(TFingerprint& print, const TDrawCall& call) {
  print.Add(static_cast<int>(call.op));
  AddState(print, call.state);
  for (float value : {call.x, call.y, call.w, call.h, call.x2, call.y2, call.sx, call.sy, call.sw, call.sh, call.hx,
                      call.hy}) {
    print.Add(value);
  }
  print.Add(call.lastPixel ? 1 : 0);
  print.Add(call.frame);
  print.Add(call.text);
  print.Add(uint64_t{call.points.size()});
  for (float value : call.points) print.Add(value);
  if (call.image) {
    print.Add(call.image->version);
    print.Add(call.image->flags);
  } else {
    print.Add(uint64_t{0});
  }
}

}  // namespace

void TFrameGate::Draw(const TDrawCall& call) { pending_.push_back(call); }

void TFrameGate::Clear() {
  pending_.clear();
  folded_ = 0;
  clearPending_ = true;
  cleared_ = true;
  fingerprint_ = kClearedFrame;
}

std::shared_ptr<TPixmap> TFrameGate::Grab(int x, int y, int width, int height) {
  SendPending();
  return target_.Grab(x, y, width, height);
}

bool TFrameGate::EndFrame() {
  FoldPending();
  const bool show = forceNext_ || !cleared_ || shown_ != fingerprint_;
  if (show) {
    SendPending();
    shown_ = cleared_ ? std::optional<uint64_t>(fingerprint_) : std::nullopt;
  }
  pending_.clear();
  folded_ = 0;
  clearPending_ = false;
  cleared_ = false;
  forceNext_ = false;
  return show;
}

void TFrameGate::FoldPending() {
  TFingerprint print(fingerprint_);
  for (size_t i = folded_; i < pending_.size(); ++i) AddCall(print, pending_[i]);
  folded_ = pending_.size();
}

void TFrameGate::SendPending() {
  FoldPending();
  if (clearPending_) target_.Clear();
  clearPending_ = false;
  for (const TDrawCall& call : pending_) target_.Draw(call);
  pending_.clear();
  folded_ = 0;
}
