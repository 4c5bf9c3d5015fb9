#include "tracing/nets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>

namespace {

// Items are bucketed on a grid so that each track end looks only at what is near it:
// tens of thousands of segments are joined in milliseconds rather than in quadratic time.
// The grid is one flat array over the items' extent (a count per cell, then the entries
// of all cells in a row), built in two passes without an allocation per cell. Cells start
// this small; a board whose items would fill more than kMaxGridEntries cells in all, or
// spread over more than kMaxCells (long segments far across the plane, as a hostile file
// may hold), gets larger cells, so memory stays bounded whatever the file.
constexpr double kSmallestCellPixels = 8;
constexpr double kMaxGridEntries = 4e6;
constexpr double kMaxCells = 1 << 20;

struct TUnion {
  std::vector<int> parent;
  explicit TUnion(size_t size) : parent(size) { std::iota(parent.begin(), parent.end(), 0); }
  int Find(int item) {
    while (parent[item] != item) item = parent[item] = parent[parent[item]];
    return item;
  }
  void Join(int a, int b) { parent[Find(a)] = Find(b); }
};

// One thing an end may touch: a track segment, a via or a pad, with how far it reaches.
struct TEntry {
  TItemRef item;
  int segment = 0;  // tracks: the segment from point `segment` to the next
  double reach = 0;
};

// The box an entry covers, in frame pixels.
struct TBox {
  double x0, y0, x1, y1;
};

class TGrid {
 public:
  TGrid(std::vector<TEntry> entries, const std::vector<TBox>& boxes) : entries_(std::move(entries)) {
    if (entries_.empty()) return;
    TBox extent = boxes.front();
    for (const TBox& box : boxes) {
      extent = {std::min(extent.x0, box.x0), std::min(extent.y0, box.y0), std::max(extent.x1, box.x1),
                std::max(extent.y1, box.y1)};
    }
    originX_ = extent.x0;
    originY_ = extent.y0;
    cellPixels_ = kSmallestCellPixels;
    while (!Affordable(extent, boxes)) cellPixels_ *= 2;
    columns_ = Column(extent.x1) + 1;
    rows_ = Row(extent.y1) + 1;
    // Counts per cell, their running sums as each cell's start, then the entries.
    starts_.assign(static_cast<size_t>(columns_) * rows_ + 1, 0);
    ForEachCell(boxes, [this](size_t cell, uint32_t) { ++starts_[cell + 1]; });
    for (size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
    cellEntries_.resize(starts_.back());
    std::vector<uint32_t> filled(starts_.begin(), starts_.end() - 1);
    ForEachCell(boxes, [this, &filled](size_t cell, uint32_t entry) { cellEntries_[filled[cell]++] = entry; });
  }

  // Calls `visit` with each entry whose box may hold `p`.
  template <typename TVisit>
  void Near(TTracePoint p, const TVisit& visit) const {
    if (entries_.empty() || !(p.x >= originX_ && p.y >= originY_)) return;
    const int64_t column = Column(p.x), row = Row(p.y);
    if (column >= columns_ || row >= rows_) return;
    const size_t cell = static_cast<size_t>(row * columns_ + column);
    for (uint32_t k = starts_[cell]; k < starts_[cell + 1]; ++k) visit(entries_[cellEntries_[k]]);
  }

 private:
  int64_t Column(double x) const { return static_cast<int64_t>((x - originX_) / cellPixels_); }
  int64_t Row(double y) const { return static_cast<int64_t>((y - originY_) / cellPixels_); }
  bool Affordable(const TBox& extent, const std::vector<TBox>& boxes) const {
    const double cells = (std::floor((extent.x1 - extent.x0) / cellPixels_) + 1) *
                         (std::floor((extent.y1 - extent.y0) / cellPixels_) + 1);
    if (cells > kMaxCells) return false;
    double covered = 0;
    for (const TBox& box : boxes) {
      covered += (std::floor((box.x1 - originX_) / cellPixels_) - std::floor((box.x0 - originX_) / cellPixels_) + 1) *
                 (std::floor((box.y1 - originY_) / cellPixels_) - std::floor((box.y0 - originY_) / cellPixels_) + 1);
    }
    return covered <= kMaxGridEntries;
  }
  template <typename TVisit>
  void ForEachCell(const std::vector<TBox>& boxes, const TVisit& visit) const {
    for (size_t e = 0; e < boxes.size(); ++e) {
      const TBox& box = boxes[e];
      for (int64_t row = Row(box.y0); row <= Row(box.y1); ++row) {
        for (int64_t column = Column(box.x0); column <= Column(box.x1); ++column) {
          visit(static_cast<size_t>(row * columns_ + column), static_cast<uint32_t>(e));
        }
      }
    }
  }

  std::vector<TEntry> entries_;
  double originX_ = 0, originY_ = 0, cellPixels_ = kSmallestCellPixels;
  int64_t columns_ = 0, rows_ = 0;
  std::vector<uint32_t> starts_;
  std::vector<uint32_t> cellEntries_;
};

double SquaredDistanceToSegment(TTracePoint p, TTracePoint a, TTracePoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  double t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
  return ex * ex + ey * ey;
}

bool PadOnFace(const TTracePad& pad, TFace face) {
  return pad.side == TTracePad::TSide::Through || (pad.side == TTracePad::TSide::A) == (face == TFace::A);
}

bool InsidePad(TTracePoint p, const TTracePad& pad, const TBoardScale& scale) {
  return std::abs(p.x - pad.at.x) <= pad.widthMm / 2 / scale.mmPerPixelX &&
         std::abs(p.y - pad.at.y) <= pad.heightMm / 2 / scale.mmPerPixelY;
}

TGrid BuildGrid(const TTraces& traces, const TBoardScale& scale) {
  std::vector<TEntry> entries;
  std::vector<TBox> boxes;
  auto add = [&](TEntry entry, TBox box) {
    entries.push_back(entry);
    boxes.push_back(box);
  };
  for (size_t t = 0; t < traces.tracks.size(); ++t) {
    const TTraceTrack& track = traces.tracks[t];
    const double reach = scale.PixelsFromMm(track.widthMm) / 2 + kJoinTolerancePixels;
    for (size_t s = 0; s + 1 < track.points.size(); ++s) {
      const TTracePoint a = track.points[s], b = track.points[s + 1];
      add({{TItemRef::TKind::Track, static_cast<int>(t)}, static_cast<int>(s), reach},
          {std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach, std::max(a.x, b.x) + reach, std::max(a.y, b.y) + reach});
    }
  }
  for (size_t v = 0; v < traces.vias.size(); ++v) {
    const TTraceVia& via = traces.vias[v];
    const double reach = std::max(scale.PixelsFromMm(via.diameterMm) / 2, kJoinTolerancePixels);
    add({{TItemRef::TKind::Via, static_cast<int>(v)}, 0, reach},
        {via.at.x - reach, via.at.y - reach, via.at.x + reach, via.at.y + reach});
  }
  for (size_t p = 0; p < traces.pads.size(); ++p) {
    const TTracePad& pad = traces.pads[p];
    const double halfWidth = pad.widthMm / 2 / scale.mmPerPixelX, halfHeight = pad.heightMm / 2 / scale.mmPerPixelY;
    add({{TItemRef::TKind::Pad, static_cast<int>(p)}, 0, 0},
        {pad.at.x - halfWidth, pad.at.y - halfHeight, pad.at.x + halfWidth, pad.at.y + halfHeight});
  }
  return TGrid(std::move(entries), boxes);
}

// Whether the end `p` of a track on `face` touches the entry.
bool Touches(const TTraces& traces, const TBoardScale& scale, TTracePoint p, TFace face, const TEntry& entry) {
  switch (entry.item.kind) {
    case TItemRef::TKind::Track: {
      const TTraceTrack& other = traces.tracks[entry.item.index];
      if (other.face != face) return false;
      return SquaredDistanceToSegment(p, other.points[entry.segment], other.points[entry.segment + 1]) <=
             entry.reach * entry.reach;
    }
    case TItemRef::TKind::Via: {
      const TTraceVia& via = traces.vias[entry.item.index];
      const double dx = p.x - via.at.x, dy = p.y - via.at.y;
      return dx * dx + dy * dy <= entry.reach * entry.reach;
    }
    case TItemRef::TKind::Pad: {
      const TTracePad& pad = traces.pads[entry.item.index];
      return PadOnFace(pad, face) && InsidePad(p, pad, scale);
    }
  }
  return false;
}

std::string AutomaticName(const TNet& net, size_t index) {
  if (!net.pins.empty()) return "Net-(" + net.pins.front() + ")";
  return "Net" + std::to_string(index + 1);
}

}  // namespace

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
      if (nets[netOf[i]].ItemCount() == 1) alone.push_back({kind, static_cast<int>(i)});
    }
  };
  collect(TItemRef::TKind::Track, trackNet);
  collect(TItemRef::TKind::Via, viaNet);
  collect(TItemRef::TKind::Pad, padNet);
  return alone;
}

TNetlist BuildNetlist(const TTraces& traces, const TBoardScale& scale) {
  const int trackCount = static_cast<int>(traces.tracks.size());
  const int viaCount = static_cast<int>(traces.vias.size());
  const int padCount = static_cast<int>(traces.pads.size());
  auto id = [&](TItemRef item) {
    return item.index + (item.kind == TItemRef::TKind::Track ? 0 : item.kind == TItemRef::TKind::Via ? trackCount : trackCount + viaCount);
  };
  TUnion joined(trackCount + viaCount + padCount);
  const TGrid grid = BuildGrid(traces, scale);

  for (int t = 0; t < trackCount; ++t) {
    const TTraceTrack& track = traces.tracks[t];
    if (track.points.empty()) continue;
    for (const TTracePoint& end : {track.points.front(), track.points.back()}) {
      grid.Near(end, [&](const TEntry& entry) {
        if (entry.item == TItemRef{TItemRef::TKind::Track, t}) return;
        if (Touches(traces, scale, end, track.face, entry)) joined.Join(t, id(entry.item));
      });
    }
  }
  for (int v = 0; v < viaCount; ++v) {
    grid.Near(traces.vias[v].at, [&](const TEntry& entry) {
      if (entry.item.kind == TItemRef::TKind::Pad && InsidePad(traces.vias[v].at, traces.pads[entry.item.index], scale)) {
        joined.Join(trackCount + v, id(entry.item));
      }
    });
  }
  // The user's names join the islands that carry them.
  std::map<std::string, int> namedItem;
  auto joinByName = [&](const std::string& name, int item) {
    if (name.empty()) return;
    const auto [found, inserted] = namedItem.emplace(name, item);
    if (!inserted) joined.Join(item, found->second);
  };
  for (int t = 0; t < trackCount; ++t) joinByName(traces.tracks[t].netName, t);
  for (int v = 0; v < viaCount; ++v) joinByName(traces.vias[v].netName, trackCount + v);
  for (int p = 0; p < padCount; ++p) joinByName(traces.pads[p].netName, trackCount + viaCount + p);

  TNetlist netlist;
  std::vector<int> netOfRoot(trackCount + viaCount + padCount, -1);
  auto assign = [&](int item, std::vector<int>& into) {
    int& net = netOfRoot[joined.Find(item)];
    if (net < 0) {
      net = static_cast<int>(netlist.nets.size());
      netlist.nets.emplace_back();
    }
    into.push_back(net);
    return net;
  };
  auto takeName = [&](TNet& net, const std::string& name) {
    if (!name.empty() && !net.userNamed) {
      net.name = name;
      net.userNamed = true;
    }
  };
  for (int t = 0; t < trackCount; ++t) {
    TNet& net = netlist.nets[assign(t, netlist.trackNet)];
    net.tracks.push_back(t);
    takeName(net, traces.tracks[t].netName);
  }
  for (int v = 0; v < viaCount; ++v) {
    TNet& net = netlist.nets[assign(trackCount + v, netlist.viaNet)];
    net.vias.push_back(v);
    takeName(net, traces.vias[v].netName);
  }
  for (int p = 0; p < padCount; ++p) {
    TNet& net = netlist.nets[assign(trackCount + viaCount + p, netlist.padNet)];
    net.pads.push_back(p);
    takeName(net, traces.pads[p].netName);
    if (!traces.pads[p].pin.empty()) net.pins.push_back(traces.pads[p].pin);
  }
  for (size_t n = 0; n < netlist.nets.size(); ++n) {
    TNet& net = netlist.nets[n];
    std::sort(net.pins.begin(), net.pins.end());
    if (!net.userNamed) net.name = AutomaticName(net, n);
  }
  return netlist;
}
