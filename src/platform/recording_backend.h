#pragma once
// A drawing backend for tests: keeps every call with the state that was in force, so
// a test can say "a rectangle at (8, 24, 333, 24) in (55, 55, 61)".
#include <vector>

#include "platform/draw.h"

class TRecordingBackend : public TDrawBackend {
 public:
  void Draw(const TDrawCall& call) override { calls.push_back(call); }
  void Clear() override { calls.clear(); }
  // Opaque black: the recorder has no pixels.
  std::shared_ptr<TPixmap> Grab(int x, int y, int width, int height) override;

  // Calls of one kind, in the order they were made.
  std::vector<TDrawCall> Of(TDrawOp op) const;

  std::vector<TDrawCall> calls;
  int grabCount = 0;
};
