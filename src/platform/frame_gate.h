#pragma once
// Holds a frame's drawing back until the frame ends, so that a frame drawing exactly
// what the window already shows costs neither the drawing nor the swap. A program that
// redraws its whole window thirty times a second then costs almost nothing at rest,
// while any frame that differs is drawn and shown as soon as it is made.
//
// "Exactly" is decided from the frame itself: a fingerprint of every call since the
// frame's last clear, with the state in force and the version of each image drawn (a
// number that names the image's pixels, see TImage). Nothing guesses what changed.
// The calls reach the backend when the frame ends (or a grab needs them), so an image
// is drawn with the pixels it has then; the fingerprint takes its version at that
// moment too, and always describes what is drawn.
//
// A frame that never clears is always shown: what it leaves depends on the back buffer
// it started from. So is the frame after ForceNextFrame, which the window calls when
// the system may have lost what it showed (exposed, restored, resized, focus changed).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/draw.h"

class TFrameGate : public TDrawBackend {
 public:
  // Drawing goes on to `target` (which must outlive the gate) when a frame is shown.
  explicit TFrameGate(TDrawBackend& target) : target_(target) {}

  void Draw(const TDrawCall& call) override;
  // Everything drawn before a clear is gone: the frame starts again from here.
  void Clear() override;
  // Sends what the frame has drawn so far to the target first, so the grab sees it.
  std::shared_ptr<TPixmap> Grab(int x, int y, int width, int height) override;
  // Passed on at once: the mode also travels with each call's state.
  void PolygonModeChanged(int mode) override { target_.PolygonModeChanged(mode); }

  // Ends the frame. True when it must be shown: its drawing has then gone to the
  // target. False when it is the picture last shown: its drawing is dropped.
  bool EndFrame();
  // The next frame is shown whatever it draws.
  void ForceNextFrame() { forceNext_ = true; }

 private:
  // Takes the calls not yet in the fingerprint into it, with their images' versions
  // as they are now.
  void FoldPending();
  void SendPending();

  TDrawBackend& target_;
  std::vector<TDrawCall> pending_;  // drawn since the last clear or grab, not yet sent
  size_t folded_ = 0;               // how many of them the fingerprint holds
  bool clearPending_ = false;       // the target has yet to be cleared
  bool cleared_ = false;            // the frame has cleared at least once
  uint64_t fingerprint_ = 0;        // of the calls since the frame's last clear
  std::optional<uint64_t> shown_;   // the fingerprint on screen, when known
  bool forceNext_ = false;
};
