/*
 * Builds edits from the current traces and applies them. The Edit... functions only read the
 * traces and return a record holding full copies of the items before and after; ApplyEdit is what
 * writes to them. Indexes in a record refer to the lists as they stand when that change is
 * reached, so an edit must be applied to the state it was built from, and its reverse to the state
 * it left.
 */
#include "tracing/trace_edits.h"

#include <algorithm>
#include <stdexcept>

namespace {

template <typename TItem>
std::vector<TItem>& ListOf(TTraces& traces) {
  if constexpr (std::is_same_v<TItem, TTraceTrack>) {
    return traces.tracks;
  } else if constexpr (std::is_same_v<TItem, TTraceVia>) {
    return traces.vias;
  } else {
    return traces.pads;
  }
}

// The cast holds only while the variant's alternatives and the enum's kinds keep the same order.
TItemRef::TKind KindOf(const TTraceItem& item) { return static_cast<TItemRef::TKind>(item.index()); }

// Returns a copy, so callers can alter it freely. An index outside the list throws
// std::out_of_range, a negative one too, since it becomes a huge unsigned value.
TTraceItem ItemAt(const TTraces& traces, TItemRef ref) {
  switch (ref.kind) {
    case TItemRef::TKind::Track:
      return traces.tracks.at(ref.index);
    case TItemRef::TKind::Via:
      return traces.vias.at(ref.index);
    case TItemRef::TKind::Pad:
      return traces.pads.at(ref.index);
  }
  throw std::invalid_argument("no such kind of item");
}

void ApplyChange(TTraces& traces, const TItemChange& change) {
  // At least one side must be present. Its type, not the kind in `at`, picks the list to change.
  const TTraceItem& shape = change.after ? *change.after : *change.before;
  std::visit(
      [&](const auto& typed) {
        using TItem = std::decay_t<decltype(typed)>;
        std::vector<TItem>& list = ListOf<TItem>(traces);
        const auto at = list.begin() + change.at.index;
        if (!change.before) {
          // An index equal to the list's size is valid here and appends.
          list.insert(at, std::get<TItem>(*change.after));
        } else if (!change.after) {
          list.erase(at);
        } else {
          *at = std::get<TItem>(*change.after);
        }
      },
      shape);
}

TItemChange Replacing(const TTraces& traces, TItemRef ref, TTraceItem after) {
  return {ref, ItemAt(traces, ref), std::move(after)};
}

void Shift(TTracePoint& p, double dx, double dy) {
  p.x += dx;
  p.y += dy;
}

// The tracks on the faces asked whose ends lie exactly on `centre`, with those ends moved.
void MoveEndsOn(const TTraces& traces, TTracePoint centre, bool faceA, bool faceB, double dx, double dy,
                TTraceEdit& edit) {
  for (size_t t = 0; t < traces.tracks.size(); ++t) {
    const TTraceTrack& track = traces.tracks[t];
    if (track.points.empty() || !(track.face == TFace::A ? faceA : faceB)) continue;
    TTraceTrack moved = track;
    if (moved.points.front() == centre) Shift(moved.points.front(), dx, dy);
    // A track from the item back to it has both ends there; each moves once.
    if (moved.points.size() > 1 && moved.points.back() == centre) Shift(moved.points.back(), dx, dy);
    // `traces` is still unchanged, so the record's `before` is the track as it was. Tracks that
    // did not move add nothing.
    if (moved.points != track.points) edit.changes.push_back(Replacing(traces, {TItemRef::TKind::Track, int(t)}, moved));
  }
}

std::string& NetNameOf(TTraceItem& item) {
  return std::visit([](auto& typed) -> std::string& { return typed.netName; }, item);
}

}  // namespace

void TTraceEdit::Append(const TTraceEdit& later) {
  changes.insert(changes.end(), later.changes.begin(), later.changes.end());
  // The first `before` and the last `after` are kept: widths 100 to 120, then 120 to 130, become
  // 100 to 130.
  if (later.boardSize) boardSize = TBoardSizeChange{boardSize ? boardSize->before : later.boardSize->before, later.boardSize->after};
}

void ApplyEdit(TTraces& traces, const TTraceEdit& edit) {
  for (const TItemChange& change : edit.changes) ApplyChange(traces, change);
  if (edit.boardSize) traces.boardSize = edit.boardSize->after;
}

// Goes backwards because later indexes depend on earlier changes. Removing index 2 twice from a,
// b, c, d takes c, then d; the reverse inserts d at 2, then c at 2, which restores the order.
TTraceEdit Reversed(const TTraceEdit& edit) {
  TTraceEdit reversed;
  for (auto change = edit.changes.rbegin(); change != edit.changes.rend(); ++change) {
    reversed.changes.push_back({change->at, change->after, change->before});
  }
  if (edit.boardSize) reversed.boardSize = TBoardSizeChange{edit.boardSize->after, edit.boardSize->before};
  return reversed;
}

TTraceEdit EditAdding(const TTraces& traces, TTraceItem item) {
  const TItemRef::TKind kind = KindOf(item);
  const size_t count = kind == TItemRef::TKind::Track ? traces.tracks.size()
                       : kind == TItemRef::TKind::Via ? traces.vias.size()
                                                      : traces.pads.size();
  TTraceEdit edit;
  edit.changes.push_back({{kind, static_cast<int>(count)}, std::nullopt, std::move(item)});
  return edit;
}

TTraceEdit EditRemoving(const TTraces& traces, TItemRef item) {
  TTraceEdit edit;
  edit.changes.push_back({item, ItemAt(traces, item), std::nullopt});
  return edit;
}

TTraceEdit EditMoving(const TTraces& traces, TItemRef item, double dx, double dy) {
  TTraceEdit edit;
  TTraceItem moved = ItemAt(traces, item);
  if (auto* track = std::get_if<TTraceTrack>(&moved)) {
    for (TTracePoint& p : track->points) Shift(p, dx, dy);
  } else if (auto* via = std::get_if<TTraceVia>(&moved)) {
    // Runs before the via is shifted, as track ends are matched against its old centre.
    MoveEndsOn(traces, via->at, true, true, dx, dy, edit);
    Shift(via->at, dx, dy);
  } else {
    TTracePad& pad = std::get<TTracePad>(moved);
    // A Through pad passes both tests, so tracks on both faces follow it; a one-sided pad passes
    // only its own.
    MoveEndsOn(traces, pad.at, pad.side != TTracePad::TSide::B, pad.side != TTracePad::TSide::A, dx, dy, edit);
    Shift(pad.at, dx, dy);
  }
  edit.changes.push_back(Replacing(traces, item, std::move(moved)));
  return edit;
}

TTraceEdit EditNamingNet(const TTraces& traces, const TNet& net, TItemRef item, const std::string& name) {
  TTraceEdit edit;
  auto rename = [&](TItemRef ref) {
    TTraceItem renamed = ItemAt(traces, ref);
    NetNameOf(renamed) = ref == item ? name : "";
    // Items whose name is already right are left out, so repeating a name gives an empty edit.
    if (!(renamed == ItemAt(traces, ref))) edit.changes.push_back(Replacing(traces, ref, std::move(renamed)));
  };
  for (const int t : net.tracks) rename({TItemRef::TKind::Track, t});
  for (const int v : net.vias) rename({TItemRef::TKind::Via, v});
  for (const int p : net.pads) rename({TItemRef::TKind::Pad, p});
  return edit;
}

TTraceEdit EditSizingBoard(const TTraces& traces, std::optional<TBoardSizeMm> size) {
  TTraceEdit edit;
  if (size != traces.boardSize) edit.boardSize = TBoardSizeChange{traces.boardSize, size};
  return edit;
}
