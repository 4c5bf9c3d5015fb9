#pragma once
// What connects to what, worked out from the geometry alone, as a board's copper would
// conduct: a track end lying on a via, on a pad of its face (or a through-hole pad), or on
// another track of its face (its end or anywhere along it) joins them; a via joins both
// faces; a via lying on a pad joins it. Tracks that merely cross, with neither end on the
// other, stay apart: that is how two faces' tracks, and jumpers, pass each other. Nets the
// user gave the same name are one net, even before the copper between them is traced.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tracing/traces.h"

struct TTraceEdit;

// An item in the traces, or one an edit replaced, looked at without a copy.
using TItemView = std::variant<const TTraceTrack*, const TTraceVia*, const TTracePad*>;

struct TNet {
  std::string name;
  bool userNamed = false;  // named by the user, rather than after a pin or a number
  std::vector<int> tracks, vias, pads;
  std::vector<std::string> pins;  // the pin names on the net, sorted
  size_t ItemCount() const { return tracks.size() + vias.size() + pads.size(); }
};

struct TNetlist {
  // Worked out at once, in the order of their first item: tracks, then vias, then pads.
  // Kept up to date edit by edit, a net whose items all went elsewhere is left empty (no
  // item) for a later one to take, so the others keep their places and numbers.
  std::vector<TNet> nets;
  std::vector<int> trackNet, viaNet, padNet;  // each item's net, an index into `nets`

  int NetOf(TItemRef item) const;
  // Items that connect to nothing: each alone in its net.
  std::vector<TItemRef> Unconnected() const;
};

// How far (frame pixels) a track end may lie from a track and still touch it, besides the
// track's own half width: ends are snapped onto what they join, so only rounding is left.
constexpr double kJoinTolerancePixels = 0.5;

TNetlist BuildNetlist(const TTraces& traces, const TBoardScale& scale);

// The nets of traces being edited, brought up to date by each edit rather than worked out
// afresh: the items are kept in a grid of cells with what each touches, so an edit looks
// only near the items it changed, and only the nets those items were or now are in are
// gathered again. A board of tens of thousands of segments stays current within the
// frame of an edit.
class TNetTracker {
 public:
  // Works everything out afresh: for traces replaced whole, or a new scale.
  void Rebuild(const TTraces& traces, const TBoardScale& scale);
  // After `edit` was applied to `traces`. An edit of the board's size alone changes
  // nothing here: the new scale is a Rebuild.
  void Update(const TTraces& traces, const TTraceEdit& edit);
  const TNetlist& Nets() const { return netlist_; }
  const TBoardScale& Scale() const { return scale_; }
  // The items that may reach into the box (frame pixels), by kind and then index, each
  // once: found through the cells, so a small box costs what lies near it, not the board.
  // Some may not reach it after all; none that does is left out.
  std::vector<TItemRef> ItemsNear(double x0, double y0, double x1, double y1) const;

 private:
  struct TEntry {
    int node = 0;
    int segment = 0;  // a track's segment from point `segment` to the next
  };
  struct TBox {
    double x0, y0, x1, y1;
  };
  // Cells keyed by their column and row, so items may lie anywhere; an item over more
  // cells than is worth filling is kept aside and looked at by every query.
  class TCells {
   public:
    void Reset(double cellPixels);
    void Insert(const TBox& box, TEntry entry);
    void Erase(const TBox& box, TEntry entry);
    template <typename TVisit>
    void Visit(const TBox& box, const TVisit& visit) const;  // may repeat an entry
    double CellPixels() const { return cellPixels_; }

   private:
    int64_t CellCount(const TBox& box) const;
    template <typename TEach>
    void ForEachKey(const TBox& box, const TEach& each) const;
    double cellPixels_ = 16;
    std::unordered_map<uint64_t, std::vector<TEntry>> cells_;
    std::vector<TEntry> wide_;
  };
  struct TNode {
    TItemRef item;
    std::vector<int> neighbours;  // the nodes it touches
    int net = -1;
    bool alive = false;
  };

  void Place(TItemView item, int node);
  // Takes the node out of the cells, the names and its neighbours' lists, noting its net.
  void Unplace(TItemView item, int node, std::vector<int>& nets);
  // The nodes the node's item touches, or that touch it, as the traces are now.
  std::vector<int> Touching(const TTraces& traces, int node) const;
  void NetsNamed(const std::string& name, std::vector<int>& nets) const;
  void Regroup(const TTraces& traces, std::vector<int> nets, const std::vector<int>& added);
  void FillNet(const TTraces& traces, int net);
  void Renumber(TItemRef::TKind kind, int from, int by);

  TBoardScale scale_;
  TCells cells_;
  std::vector<TNode> nodes_;
  std::vector<int> freeNodes_;
  std::vector<int> nodeOf_[3];  // each kind's items, by index, as nodes
  std::unordered_map<std::string, std::vector<int>> named_;  // the nodes carrying each given name
  std::vector<std::vector<int>> netNodes_;  // each net's nodes
  std::vector<int> freeNets_;
  TNetlist netlist_;
};
