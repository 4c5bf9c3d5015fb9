/*
 * Counts grabs and answers each with a black picture of the requested size, whatever the position;
 * filtering by kind copies calls and leaves the record unchanged.
 */
#include "platform/recording_backend.h"

#include <algorithm>

std::shared_ptr<TPixmap> TRecordingBackend::Grab(int, int, int width, int height) {
  ++grabCount;
  return OpaqueBlackPixmap(width, height);
}

std::vector<TDrawCall> TRecordingBackend::Of(TDrawOp op) const {
  std::vector<TDrawCall> matching;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(matching),
               [op](const TDrawCall& call) { return call.op == op; });
  return matching;
}
