#pragma once
// What connects to what, worked out from the geometry alone, as a board's copper would
// conduct: a track end lying on a via, on a pad of its face (or a through-hole pad), or on
// another track of its face (its end or anywhere along it) joins them; a via joins both
// faces; a via lying on a pad joins it. Tracks that merely cross, with neither end on the
// other, stay apart: that is how two faces' tracks, and jumpers, pass each other. Nets the
// user gave the same name are one net, even before the copper between them is traced.
#include <string>
#include <vector>

#include "tracing/traces.h"

struct TNet {
  std::string name;
  bool userNamed = false;  // named by the user, rather than after a pin or a number
  std::vector<int> tracks, vias, pads;
  std::vector<std::string> pins;  // the pin names on the net, sorted
  size_t ItemCount() const { return tracks.size() + vias.size() + pads.size(); }
};

struct TNetlist {
  std::vector<TNet> nets;  // in the order of their first item: tracks, then vias, then pads
  std::vector<int> trackNet, viaNet, padNet;  // each item's net, an index into `nets`

  int NetOf(TItemRef item) const;
  // Items that connect to nothing: each alone in its net.
  std::vector<TItemRef> Unconnected() const;
};

// How far (frame pixels) a track end may lie from a track and still touch it, besides the
// track's own half width: ends are snapped onto what they join, so only rounding is left.
constexpr double kJoinTolerancePixels = 0.5;

TNetlist BuildNetlist(const TTraces& traces, const TBoardScale& scale);
