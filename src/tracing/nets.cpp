/*
 * Works out which tracks, vias and pads are joined, and keeps the answer current through edits.
 * The tracker gives each item a node whose number stays the same while the item's index shifts.
 * Square cells find the items near a place, Touching turns those candidates into neighbours, and
 * Regroup spreads a net number through neighbours and shared names before FillNet writes the
 * result. Rebuild does this for the whole board and must come before Update, which repeats it only
 * for changed items and the nets they affect. BuildNetlist is a Rebuild used once.
 */
#include "tracing/nets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "tracing/trace_edits.h"

namespace {

// Cells start this small (a few track widths across); a board whose items would fill more
// than kMaxCellEntries cells in all (long segments far across the plane, as a hostile file
// may hold) gets larger ones, so memory stays bounded whatever the file. An item over more
// than kMaxCellsPerEntry cells is kept aside rather than copied into each.
constexpr double kSmallestCellPixels = 16;
constexpr double kMaxCellEntries = 4e6;
constexpr int64_t kMaxCellsPerEntry = 4096;
// The bound of 2^30 lets an index fit the 32 bits it has in CellKey. The widest box then spans
// 2^31 + 1 cells each way, and their product in CellCount, about 4.6e18, still fits int64_t.
constexpr double kLargestCellIndex = 1 << 30;

int KindIndex(TItemRef::TKind kind) { return static_cast<int>(kind); }

// Projects p on the segment's line and clamps the foot to the ends. For p (5, 3) and a segment
// from (0, 0) to (4, 0), t is 20 / 16 = 1.25, clamped to 1, so the nearest point is (4, 0) and the
// result is 1 + 9 = 10. A segment of no length takes t = 0, the distance to its point. Callers
// compare with a squared reach, which saves the square root.
double SquaredDistanceToSegment(TTracePoint p, TTracePoint a, TTracePoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  double t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
  return ex * ex + ey * ey;
}

// A track's segments: a one-point track is one segment of no length, so it is found too.
int SegmentCount(const TTraceTrack& track) { return track.points.empty() ? 0 : std::max<int>(1, int(track.points.size()) - 1); }
TTracePoint SegmentStart(const TTraceTrack& track, int segment) { return track.points[segment]; }
TTracePoint SegmentEnd(const TTraceTrack& track, int segment) {
  // The cap matters for a one-point track, whose segment 0 starts and ends at point 0.
  return track.points[std::min<size_t>(segment + 1, track.points.size() - 1)];
}

bool PadOnFace(const TTracePad& pad, TFace face) {
  // The two comparisons agree when pad and face are both A or both B.
  return pad.side == TTracePad::TSide::Through || (pad.side == TTracePad::TSide::A) == (face == TFace::A);
}

// Positions are in frame pixels and pad sizes in mm, so each half size is converted with its own
// axis' scale: 2 mm wide at 0.1 mm per pixel reaches 10 pixels to either side. The edge counts as
// inside.
bool InsidePad(TTracePoint p, const TTracePad& pad, const TBoardScale& scale) {
  return std::abs(p.x - pad.at.x) <= pad.widthMm / 2 / scale.mmPerPixelX &&
         std::abs(p.y - pad.at.y) <= pad.heightMm / 2 / scale.mmPerPixelY;
}

// Half the width plus the tolerance. ForEachBox uses the same reach as Touches, so an item's boxes
// contain each point that Touches would accept; changing one alone would lose connections.
double TrackReach(const TTraceTrack& track, const TBoardScale& scale) {
  return scale.PixelsFromMm(track.widthMm) / 2 + kJoinTolerancePixels;
}

// Here the tolerance is a minimum and not an addition: a via smaller than it can still be hit.
double ViaReach(const TTraceVia& via, const TBoardScale& scale) {
  return std::max(scale.PixelsFromMm(via.diameterMm) / 2, kJoinTolerancePixels);
}

// The view points into the given item, which must outlive it.
TItemView ViewOf(const TTraceItem& item) {
  return std::visit([](const auto& typed) -> TItemView { return &typed; }, item);
}

TItemView ViewOf(const TTraces& traces, TItemRef item) {
  switch (item.kind) {
    case TItemRef::TKind::Track:
      return &traces.tracks[item.index];
    case TItemRef::TKind::Via:
      return &traces.vias[item.index];
    case TItemRef::TKind::Pad:
      break;
  }
  return &traces.pads[item.index];
}

const std::string& NameOf(TItemView item) {
  return std::visit([](const auto* typed) -> const std::string& { return typed->netName; }, item);
}

// Whether the end `p` of a track on `face` touches `item` (for a track, its `segment`).
bool Touches(const TTraces& traces, const TBoardScale& scale, TTracePoint p, TFace face, TItemRef item, int segment) {
  switch (item.kind) {
    case TItemRef::TKind::Track: {
      const TTraceTrack& other = traces.tracks[item.index];
      // Tracks on different faces never join directly; a via or a through pad has to lie between
      // them.
      if (other.face != face) return false;
      const double reach = TrackReach(other, scale);
      return SquaredDistanceToSegment(p, SegmentStart(other, segment), SegmentEnd(other, segment)) <= reach * reach;
    }
    case TItemRef::TKind::Via: {
      const TTraceVia& via = traces.vias[item.index];
      // The face is not asked, since a via joins both.
      const double dx = p.x - via.at.x, dy = p.y - via.at.y, reach = ViaReach(via, scale);
      return dx * dx + dy * dy <= reach * reach;
    }
    case TItemRef::TKind::Pad: {
      const TTracePad& pad = traces.pads[item.index];
      return PadOnFace(pad, face) && InsidePad(p, pad, scale);
    }
  }
  return false;
}

// FillNet sorts the pins first, so the name comes from the lowest pin. Without pins the slot
// number is used, counted from 1: slot 4 gives "Net5".
std::string AutomaticName(const TNet& net, size_t index) {
  if (!net.pins.empty()) return "Net-(" + net.pins.front() + ")";
  return "Net" + std::to_string(index + 1);
}

template <typename TList>
void AddOnce(TList& list, int value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

template <typename TList>
void RemoveValue(TList& list, int value) {
  list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

// An index outside the list makes at() throw.
int TNetlist::NetOf(TItemRef item) const {
  switch (item.kind) {
    case TItemRef::TKind::Track:
      return trackNet.at(item.index);
    case TItemRef::TKind::Via:
      return viaNet.at(item.index);
    case TItemRef::TKind::Pad:
      return padNet.at(item.index);
  }
  return -1;
}

std::vector<TItemRef> TNetlist::Unconnected() const {
  std::vector<TItemRef> alone;
  auto collect = [&](TItemRef::TKind kind, const std::vector<int>& netOf) {
    for (size_t i = 0; i < netOf.size(); ++i) {
      // Items joined only by a shared name are in one net as well, so they are not listed here.
      if (nets[netOf[i]].ItemCount() == 1) alone.push_back({kind, static_cast<int>(i)});
    }
  };
  collect(TItemRef::TKind::Track, trackNet);
  collect(TItemRef::TKind::Via, viaNet);
  collect(TItemRef::TKind::Pad, padNet);
  return alone;
}

TNetlist BuildNetlist(const TTraces& traces, const TBoardScale& scale) {
  TNetTracker tracker;
  tracker.Rebuild(traces, scale);
  return tracker.Nets();
}

// ---------------------------------------------------------------- cells

namespace {

int64_t CellIndex(double at, double cellPixels) {
  // Converting NaN to an integer is undefined, so it goes to cell 0; the clamp below does the same
  // service for infinities and huge values.
  if (std::isnan(at)) return 0;
  // floor keeps cells equally wide across zero: -8 at 16 pixels per cell is -0.5 and lands in cell
  // -1, where plain truncation would give 0.
  return static_cast<int64_t>(std::floor(std::clamp(at / cellPixels, -kLargestCellIndex, kLargestCellIndex)));
}

uint64_t CellKey(int64_t column, int64_t row) {
  // The row passes through 32 unsigned bits first; otherwise the sign bits of a negative row would
  // overwrite the column.
  return (static_cast<uint64_t>(static_cast<uint32_t>(column)) << 32) | static_cast<uint32_t>(row);
}

}  // namespace

// The entries are filed by the old cell size, so a new size has to start from empty cells.
void TNetTracker::TCells::Reset(double cellPixels) {
  cellPixels_ = cellPixels;
  cells_.clear();
  wide_.clear();
}

int64_t TNetTracker::TCells::CellCount(const TBox& box) const {
  // Both end cells count: a box from 10 to 20 with 16-pixel cells lies in cells 0 and 1, which is
  // 1 - 0 + 1 = 2.
  return (CellIndex(box.x1, cellPixels_) - CellIndex(box.x0, cellPixels_) + 1) *
         (CellIndex(box.y1, cellPixels_) - CellIndex(box.y0, cellPixels_) + 1);
}

template <typename TEach>
void TNetTracker::TCells::ForEachKey(const TBox& box, const TEach& each) const {
  // The callers compare CellCount with the limit first, because this loop visits every cell of the
  // box.
  const int64_t column1 = CellIndex(box.x1, cellPixels_), row1 = CellIndex(box.y1, cellPixels_);
  for (int64_t row = CellIndex(box.y0, cellPixels_); row <= row1; ++row) {
    for (int64_t column = CellIndex(box.x0, cellPixels_); column <= column1; ++column) each(CellKey(column, row));
  }
}

void TNetTracker::TCells::Insert(const TBox& box, TEntry entry) {
  if (CellCount(box) > kMaxCellsPerEntry) {
    wide_.push_back(entry);
    return;
  }
  ForEachKey(box, [&](uint64_t key) { cells_[key].push_back(entry); });
}

// Needs the very box given to Insert, under the same cell size: the box decides both which cells
// are searched and whether the entry was put in the wide list.
void TNetTracker::TCells::Erase(const TBox& box, TEntry entry) {
  auto eraseFrom = [&entry](std::vector<TEntry>& list) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const TEntry& e) {
      return e.node == entry.node && e.segment == entry.segment;
    });
    if (found == list.end()) return;
    *found = list.back();
    // The last entry has filled the gap, so nothing else moves; the order within a cell carries no
    // meaning.
    list.pop_back();
  };
  if (CellCount(box) > kMaxCellsPerEntry) {
    eraseFrom(wide_);
    return;
  }
  ForEachKey(box, [&](uint64_t key) {
    const auto cell = cells_.find(key);
    if (cell == cells_.end()) return;
    eraseFrom(cell->second);
    // Emptied cells are dropped so that the loop over all filled cells in Visit does not walk past
    // dead ones.
    if (cell->second.empty()) cells_.erase(cell);
  });
}

template <typename TVisit>
void TNetTracker::TCells::Visit(const TBox& box, const TVisit& visit) const {
  // Gives candidates only: the wide entries come whatever the box, the others for merely sharing a
  // cell, and one entry can come several times. Callers test the geometry and drop repeats.
  for (const TEntry& entry : wide_) visit(entry);
  if (CellCount(box) <= kMaxCellsPerEntry) {
    ForEachKey(box, [&](uint64_t key) {
      const auto cell = cells_.find(key);
      if (cell == cells_.end()) return;
      for (const TEntry& entry : cell->second) visit(entry);
    });
    return;
  }
  // A box over more cells than there are filled ones: each filled cell is asked whether
  // it lies within.
  const int64_t column0 = CellIndex(box.x0, cellPixels_), column1 = CellIndex(box.x1, cellPixels_);
  const int64_t row0 = CellIndex(box.y0, cellPixels_), row1 = CellIndex(box.y1, cellPixels_);
  for (const auto& [key, entries] : cells_) {
    // The casts to int32_t bring the sign back: a row stored as 0xffffffff is read as -1.
    const int64_t column = static_cast<int32_t>(key >> 32), row = static_cast<int32_t>(key & 0xffffffffu);
    if (column < column0 || column > column1 || row < row0 || row > row1) continue;
    for (const TEntry& entry : entries) visit(entry);
  }
}

// ---------------------------------------------------------------- tracker

namespace {

// The boxes an item covers in the cells, in frame pixels: one per segment of a track.
template <typename TEach>
void ForEachBox(TItemView item, const TBoardScale& scale, const TEach& each) {
  if (const auto* track = std::get_if<const TTraceTrack*>(&item)) {
    const double reach = TrackReach(**track, scale);
    // An empty track has no segments and so no box; it is a node that nothing can find by place.
    for (int s = 0; s < SegmentCount(**track); ++s) {
      const TTracePoint a = SegmentStart(**track, s), b = SegmentEnd(**track, s);
      each(s, std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach, std::max(a.x, b.x) + reach,
           std::max(a.y, b.y) + reach);
    }
  } else if (const auto* via = std::get_if<const TTraceVia*>(&item)) {
    const double reach = ViaReach(**via, scale);
    const TTracePoint at = (*via)->at;
    each(0, at.x - reach, at.y - reach, at.x + reach, at.y + reach);
  } else {
    const TTracePad& pad = *std::get<const TTracePad*>(item);
    const double halfWidth = pad.widthMm / 2 / scale.mmPerPixelX, halfHeight = pad.heightMm / 2 / scale.mmPerPixelY;
    each(0, pad.at.x - halfWidth, pad.at.y - halfHeight, pad.at.x + halfWidth, pad.at.y + halfHeight);
  }
}

}  // namespace

// Files the item under its cells and its name. Unplace must later be given the item in the same
// state to find these entries again.
void TNetTracker::Place(TItemView item, int node) {
  ForEachBox(item, scale_, [&](int segment, double x0, double y0, double x1, double y1) {
    cells_.Insert({x0, y0, x1, y1}, {node, segment});
  });
  if (!NameOf(item).empty()) named_[NameOf(item)].push_back(node);
}

void TNetTracker::Unplace(TItemView item, int node, std::vector<int>& nets) {
  ForEachBox(item, scale_, [&](int segment, double x0, double y0, double x1, double y1) {
    cells_.Erase({x0, y0, x1, y1}, {node, segment});
  });
  if (!NameOf(item).empty()) {
    // The result is used without a test for end(), relying on Place having filed this name for the
    // node.
    const auto named = named_.find(NameOf(item));
    RemoveValue(named->second, node);
    if (named->second.empty()) named_.erase(named);
  }
  // Neighbourhood is stored on both sides, so the node is also taken out of each neighbour's list.
  for (const int other : nodes_[node].neighbours) RemoveValue(nodes_[other].neighbours, node);
  nodes_[node].neighbours.clear();
  // The net left behind has to be grouped again, since without this item it may fall apart.
  nets.push_back(nodes_[node].net);
}

// Two items join when an end of a track lies on the other item, or when a via's centre lies in a
// pad. Tracks that merely cross do not join, nor do two vias or two pads. The nodes' indices must
// already match the traces given, and the items must be in the cells.
std::vector<int> TNetTracker::Touching(const TTraces& traces, int node) const {
  const TItemRef me = nodes_[node].item;
  std::vector<int> found;
  // Ends of other tracks lying on my part `segment`.
  auto endsOnMe = [&](int segment) {
    return [&, segment](const TEntry& entry) {
      const TItemRef other = nodes_[entry.node].item;
      if (entry.node == node || other.kind != TItemRef::TKind::Track) return;
      const TTraceTrack& track = traces.tracks[other.index];
      // Only the first and the last segment carry an end, so entries for the segments between are
      // passed over. A one-point track is both first and last.
      const bool first = entry.segment == 0, last = entry.segment == SegmentCount(track) - 1;
      if ((first && Touches(traces, scale_, track.points.front(), track.face, me, segment)) ||
          (last && Touches(traces, scale_, track.points.back(), track.face, me, segment))) {
        found.push_back(entry.node);
      }
    };
  };
  // A box without size is enough for an end, because the other items' boxes already include their
  // reach.
  auto pointBox = [](TTracePoint p) { return TBox{p.x, p.y, p.x, p.y}; };
  auto boxOf = [&](int wanted) {
    TBox box{};
    ForEachBox(ViewOf(traces, me), scale_, [&](int segment, double x0, double y0, double x1, double y1) {
      if (segment == wanted) box = {x0, y0, x1, y1};
    });
    return box;
  };
  switch (me.kind) {
    case TItemRef::TKind::Track: {
      const TTraceTrack& track = traces.tracks[me.index];
      // An empty track has no ends to look up, and front() on it would be undefined.
      if (track.points.empty()) break;
      for (const TTracePoint end : {track.points.front(), track.points.back()}) {
        // First direction: what my two ends lie on. The visit after this loop finds the other
        // tracks whose ends lie on me.
        cells_.Visit(pointBox(end), [&](const TEntry& entry) {
          if (entry.node != node && Touches(traces, scale_, end, track.face, nodes_[entry.node].item, entry.segment)) {
            found.push_back(entry.node);
          }
        });
      }
      ForEachBox(ViewOf(traces, me), scale_, [&](int segment, double x0, double y0, double x1, double y1) {
        cells_.Visit({x0, y0, x1, y1}, endsOnMe(segment));
      });
      break;
    }
    case TItemRef::TKind::Via: {
      const TTracePoint at = traces.vias[me.index].at;
      cells_.Visit(pointBox(at), [&](const TEntry& entry) {
        const TItemRef other = nodes_[entry.node].item;
        // The pad's side does not matter, as a via reaches both faces. Its centre decides, not its
        // rim; the pad case below applies the same test from the other side.
        if (other.kind == TItemRef::TKind::Pad && InsidePad(at, traces.pads[other.index], scale_)) {
          found.push_back(entry.node);
        }
      });
      cells_.Visit(boxOf(0), endsOnMe(0));
      break;
    }
    case TItemRef::TKind::Pad: {
      const TTracePad& pad = traces.pads[me.index];
      cells_.Visit(boxOf(0), [&](const TEntry& entry) {
        const TItemRef other = nodes_[entry.node].item;
        if (other.kind == TItemRef::TKind::Via && InsidePad(traces.vias[other.index].at, pad, scale_)) {
          found.push_back(entry.node);
        }
      });
      cells_.Visit(boxOf(0), endsOnMe(0));
      break;
    }
  }
  // An item can be found through several cells, segments or ends, but is reported once.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

// Repeats are harmless here, since Regroup sorts the nets and drops doubles.
void TNetTracker::NetsNamed(const std::string& name, std::vector<int>& nets) const {
  if (name.empty()) return;
  const auto named = named_.find(name);
  if (named == named_.end()) return;
  for (const int node : named->second) nets.push_back(nodes_[node].net);
}

void TNetTracker::Rebuild(const TTraces& traces, const TBoardScale& scale) {
  scale_ = scale;
  nodes_.clear();
  freeNodes_.clear();
  named_.clear();
  netNodes_.clear();
  freeNets_.clear();
  netlist_ = {};
  // The order must match the values of TKind, because the loop variable is cast to a kind and also
  // indexes nodeOf_.
  const size_t counts[3] = {traces.tracks.size(), traces.vias.size(), traces.pads.size()};
  for (int kind = 0; kind < 3; ++kind) {
    nodeOf_[kind].clear();
    for (size_t index = 0; index < counts[kind]; ++index) {
      nodeOf_[kind].push_back(static_cast<int>(nodes_.size()));
      // A new node has no neighbours yet, net -1 for "none", and is alive.
      nodes_.push_back({{static_cast<TItemRef::TKind>(kind), static_cast<int>(index)}, {}, -1, true});
    }
  }
  netlist_.trackNet.assign(counts[0], -1);
  netlist_.viaNet.assign(counts[1], -1);
  netlist_.padNet.assign(counts[2], -1);

  // The smallest cells the items can afford.
  double cellPixels = kSmallestCellPixels;
  for (;;) {
    // Counted as a double, since the cells of a few huge boxes could overflow an integer. One box
    // from 0 to 1,000,000 both ways needs about 3.9e9 cells at 16 pixels; five doublings bring it
    // to 512 pixels and 1954 x 1954, about 3.8 million, which fits. The second test ends the loop
    // even if the limit is never met.
    double covered = 0;
    for (const TNode& node : nodes_) {
      ForEachBox(ViewOf(traces, node.item), scale_, [&](int, double x0, double y0, double x1, double y1) {
        covered += double(CellIndex(x1, cellPixels) - CellIndex(x0, cellPixels) + 1) *
                   double(CellIndex(y1, cellPixels) - CellIndex(y0, cellPixels) + 1);
      });
    }
    if (covered <= kMaxCellEntries || cellPixels > kLargestCellIndex) break;
    cellPixels *= 2;
  }
  cells_.Reset(cellPixels);
  // All items are placed before the first call of Touching, which would otherwise miss those still
  // to come.
  for (size_t node = 0; node < nodes_.size(); ++node) Place(ViewOf(traces, nodes_[node].item), static_cast<int>(node));
  // What touches is the same seen from either side, so each node's list is complete.
  for (size_t node = 0; node < nodes_.size(); ++node) nodes_[node].neighbours = Touching(traces, static_cast<int>(node));
  std::vector<int> all(nodes_.size());
  for (size_t node = 0; node < nodes_.size(); ++node) all[node] = static_cast<int>(node);
  // No old nets exist, so every node is handed over as a member.
  Regroup(traces, {}, all);
}

// Returns the items that share a cell with the box, plus the wide ones, so some may lie outside
// the box itself.
std::vector<TItemRef> TNetTracker::ItemsNear(double x0, double y0, double x1, double y1) const {
  // Each item as one number that sorts by kind and then index; a segment may lie in many
  // cells, so there are many repeats to drop.
  std::vector<uint64_t> keys;
  cells_.Visit({x0, y0, x1, y1}, [&](const TEntry& entry) {
    const TItemRef item = nodes_[entry.node].item;
    keys.push_back(uint64_t(item.kind) << 32 | uint32_t(item.index));
  });
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<TItemRef> items(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) items[i] = {TItemRef::TKind(keys[i] >> 32), int(uint32_t(keys[i]))};
  return items;
}

// Expects traces with the edit already applied, and the changes in the order they were made, each
// index being valid at its own step. A change with only `before` removes an item, one with only
// `after` inserts one, and one with both replaces it in place. The affected nets are gathered
// along the way for Regroup.
void TNetTracker::Update(const TTraces& traces, const TTraceEdit& edit) {
  std::vector<int> nets, placed;
  for (const TItemChange& change : edit.changes) {
    std::vector<int>& nodeOf = nodeOf_[KindIndex(change.at.kind)];
    const int index = change.at.index;
    int node;
    if (change.before) {
      node = nodeOf.at(index);
      // The old state is needed here, because the cells and the name list were filled from it.
      Unplace(ViewOf(*change.before), node, nets);
      NetsNamed(NameOf(ViewOf(*change.before)), nets);
      if (!change.after) {
        nodeOf.erase(nodeOf.begin() + index);
        Renumber(change.at.kind, index, -1);
        // The node stays in the list, marked dead, so that the numbers of the other nodes hold; a
        // later insertion takes it over.
        nodes_[node].alive = false;
        freeNodes_.push_back(node);
        continue;
      }
    } else {
      if (freeNodes_.empty()) {
        node = static_cast<int>(nodes_.size());
        nodes_.emplace_back();
      } else {
        node = freeNodes_.back();
        freeNodes_.pop_back();
      }
      nodes_[node] = {change.at, {}, -1, true};
      nodeOf.insert(nodeOf.begin() + index, node);
      Renumber(change.at.kind, index, +1);
    }
    // Nets that already hold the new name must be regrouped too, as the name now joins them to
    // this item.
    NetsNamed(NameOf(ViewOf(*change.after)), nets);
    Place(ViewOf(*change.after), node);
    placed.push_back(node);
  }
  // Neighbours are sought only after the last change, when the nodes' indices agree with the
  // finished traces. A node may have been placed twice, or removed again after being placed, so
  // repeats and dead nodes go first.
  std::sort(placed.begin(), placed.end());
  placed.erase(std::unique(placed.begin(), placed.end()), placed.end());
  std::erase_if(placed, [this](int node) { return !nodes_[node].alive; });
  for (const int node : placed) {
    for (const int other : Touching(traces, node)) {
      // When both items of a pair were placed, the pair is found from either side, and AddOnce
      // keeps it single.
      AddOnce(nodes_[node].neighbours, other);
      AddOnce(nodes_[other].neighbours, node);
      // The neighbour's net joins the regrouping; otherwise its nodes would keep their old number
      // and the flood could not enter them.
      nets.push_back(nodes_[other].net);
    }
  }
  Regroup(traces, nets, placed);
}

// Items of `kind` from `from` on moved `by` places (an item inserted or removed there):
// their nodes, and the nets' lists of them.
void TNetTracker::Renumber(TItemRef::TKind kind, int from, int by) {
  std::vector<int>& nodeOf = nodeOf_[KindIndex(kind)];
  // The caller has already inserted or erased the entry in nodeOf, so each node simply takes its
  // new position as its index.
  for (size_t index = from; index < nodeOf.size(); ++index) nodes_[nodeOf[index]].item.index = static_cast<int>(index);
  std::vector<int>& netOf = kind == TItemRef::TKind::Track ? netlist_.trackNet
                            : kind == TItemRef::TKind::Via ? netlist_.viaNet
                                                           : netlist_.padNet;
  if (by > 0) {
    // The -1 holds the new item's place until FillNet writes its net.
    netOf.insert(netOf.begin() + from, -1);
  } else {
    netOf.erase(netOf.begin() + from);
  }
  // The removed item's own net is gathered again; every other list shifts.
  const int firstMoved = by > 0 ? from : from + 1;
  for (TNet& net : netlist_.nets) {
    std::vector<int>& items = kind == TItemRef::TKind::Track ? net.tracks : kind == TItemRef::TKind::Via ? net.vias : net.pads;
    for (int& item : items) {
      // When item 3 is removed, firstMoved is 4, so 4 becomes 3 and 5 becomes 4.
      if (item >= firstMoved) item += by;
    }
  }
}

// The nets `nets` (their slots) and the nodes `added` are grouped again by what touches and
// by the names given: each group takes a free slot, the lowest first.
void TNetTracker::Regroup(const TTraces& traces, std::vector<int> nets, const std::vector<int>& added) {
  std::sort(nets.begin(), nets.end());
  nets.erase(std::unique(nets.begin(), nets.end()), nets.end());
  // A node inserted in this edit has no net yet and contributed -1.
  std::erase_if(nets, [](int net) { return net < 0; });
  std::vector<int> members = added;
  for (const int net : nets) {
    for (const int node : netNodes_[net]) {
      // The slot's list can still name a node that has died, or one that was since reused and has
      // another net or none.
      if (nodes_[node].alive && nodes_[node].net == net) members.push_back(node);
    }
    netNodes_[net].clear();
  }
  // Sorting by kind and index makes the slots depend on the items' order and not on node numbers,
  // which are reused.
  auto order = [this](int a, int b) {
    const TItemRef ia = nodes_[a].item, ib = nodes_[b].item;
    return std::pair(KindIndex(ia.kind), ia.index) < std::pair(KindIndex(ib.kind), ib.index);
  };
  std::sort(members.begin(), members.end(), order);
  members.erase(std::unique(members.begin(), members.end()), members.end());
  // Cleared for all members before the flood starts, because a net of 0 or more marks a node as
  // already reached.
  for (const int node : members) nodes_[node].net = -1;

  freeNets_.insert(freeNets_.end(), nets.begin(), nets.end());
  // Highest first, so that pop_back hands out the lowest free slot.
  std::sort(freeNets_.begin(), freeNets_.end(), std::greater<>());
  std::vector<int> filled;
  std::vector<int> pending;
  std::unordered_set<std::string> namesJoined;
  for (const int start : members) {
    if (nodes_[start].net >= 0) continue;
    int net;
    if (freeNets_.empty()) {
      net = static_cast<int>(netlist_.nets.size());
      netlist_.nets.emplace_back();
      netNodes_.emplace_back();
    } else {
      net = freeNets_.back();
      freeNets_.pop_back();
    }
    filled.push_back(net);
    nodes_[start].net = net;
    // The flood runs on an explicit stack, so a long chain of items cannot exhaust the call stack.
    pending.assign(1, start);
    while (!pending.empty()) {
      const int node = pending.back();
      pending.pop_back();
      netNodes_[net].push_back(node);
      auto reach = [&](int other) {
        // This stops at nodes already grouped and also at nodes outside the members, which still
        // carry their net; so the caller must list each net that could be reached.
        if (nodes_[other].net >= 0) return;
        nodes_[other].net = net;
        pending.push_back(other);
      };
      for (const int other : nodes_[node].neighbours) reach(other);
      const std::string& name = NameOf(ViewOf(traces, nodes_[node].item));
      // The first holder of a name pulls in all the others, so each name's list needs to be walked
      // only once per call.
      if (!name.empty() && namesJoined.insert(name).second) {
        for (const int other : named_.at(name)) reach(other);
      }
    }
  }
  for (const int net : filled) FillNet(traces, net);
  // The slots no group took are left empty.
  for (const int net : freeNets_) {
    // An unused slot stays in the list as an empty net, so the numbers of the nets after it do not
    // change.
    if (netNodes_[net].empty()) netlist_.nets[net] = TNet{};
  }
}

// Rebuilds one net from its nodes and writes its number back to every item in it, replacing any -1
// left by Renumber.
void TNetTracker::FillNet(const TTraces& traces, int net) {
  TNet filled;
  for (const int node : netNodes_[net]) {
    const TItemRef item = nodes_[node].item;
    switch (item.kind) {
      case TItemRef::TKind::Track:
        filled.tracks.push_back(item.index);
        netlist_.trackNet[item.index] = net;
        break;
      case TItemRef::TKind::Via:
        filled.vias.push_back(item.index);
        netlist_.viaNet[item.index] = net;
        break;
      case TItemRef::TKind::Pad:
        filled.pads.push_back(item.index);
        netlist_.padNet[item.index] = net;
        break;
    }
  }
  // The flood gathers nodes in no useful order; sorting makes the choice of name below repeatable.
  std::sort(filled.tracks.begin(), filled.tracks.end());
  std::sort(filled.vias.begin(), filled.vias.end());
  std::sort(filled.pads.begin(), filled.pads.end());
  // The first item in order that carries a name gives it.
  auto takeName = [&filled](const std::string& name) {
    if (!name.empty() && !filled.userNamed) {
      filled.name = name;
      filled.userNamed = true;
    }
  };
  // Tracks are asked before vias and vias before pads, so a track's name wins over a different one
  // on a pad of the same net.
  for (const int t : filled.tracks) takeName(traces.tracks[t].netName);
  for (const int v : filled.vias) takeName(traces.vias[v].netName);
  for (const int p : filled.pads) {
    takeName(traces.pads[p].netName);
    if (!traces.pads[p].pin.empty()) filled.pins.push_back(traces.pads[p].pin);
  }
  // The pins sort as text, so a name ending in 10 comes before the same name ending in 2.
  std::sort(filled.pins.begin(), filled.pins.end());
  if (!filled.userNamed) filled.name = AutomaticName(filled, net);
  netlist_.nets[net] = std::move(filled);
}
