#include "tracing/traces.h"

namespace {

constexpr double kNominalPixelsPerMm = 10;

void Shift(TTracePoint& p, double dx, double dy) {
  p.x += dx;
  p.y += dy;
}

// The ends of the tracks on `faces` lying exactly on `centre` move along with it.
void ShiftEndsOn(TTraces& traces, TTracePoint centre, bool faceA, bool faceB, double dx, double dy) {
  for (TTraceTrack& track : traces.tracks) {
    if (track.points.empty() || !(track.face == TFace::A ? faceA : faceB)) continue;
    if (track.points.front() == centre) Shift(track.points.front(), dx, dy);
    // A track from the item back to it has both ends there; each moves once.
    if (track.points.size() > 1 && track.points.back() == centre) Shift(track.points.back(), dx, dy);
  }
}

}  // namespace

TPinName SplitPinName(const std::string& pin) {
  const size_t dot = pin.rfind('.');
  if (dot == std::string::npos) return {pin, ""};
  return {pin.substr(0, dot), pin.substr(dot + 1)};
}

TBoardScale BoardScale(const TTraces& traces, double frameWidth, double frameHeight) {
  if (!traces.boardSize || frameWidth <= 0 || frameHeight <= 0) {
    return {1 / kNominalPixelsPerMm, 1 / kNominalPixelsPerMm};
  }
  return {traces.boardSize->width / frameWidth, traces.boardSize->height / frameHeight};
}

void RemoveItem(TTraces& traces, TItemRef item) {
  auto erase = [&item](auto& list) {
    if (item.index >= 0 && item.index < static_cast<int>(list.size())) list.erase(list.begin() + item.index);
  };
  switch (item.kind) {
    case TItemRef::TKind::Track:
      erase(traces.tracks);
      break;
    case TItemRef::TKind::Via:
      erase(traces.vias);
      break;
    case TItemRef::TKind::Pad:
      erase(traces.pads);
      break;
  }
}

void MoveItem(TTraces& traces, TItemRef item, double dx, double dy) {
  switch (item.kind) {
    case TItemRef::TKind::Track:
      for (TTracePoint& p : traces.tracks.at(item.index).points) Shift(p, dx, dy);
      break;
    case TItemRef::TKind::Via: {
      TTracePoint& at = traces.vias.at(item.index).at;
      ShiftEndsOn(traces, at, true, true, dx, dy);
      Shift(at, dx, dy);
      break;
    }
    case TItemRef::TKind::Pad: {
      TTracePad& pad = traces.pads.at(item.index);
      ShiftEndsOn(traces, pad.at, pad.side != TTracePad::TSide::B, pad.side != TTracePad::TSide::A, dx, dy);
      Shift(pad.at, dx, dy);
      break;
    }
  }
}
