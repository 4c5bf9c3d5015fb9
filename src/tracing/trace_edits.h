#pragma once
// Every change to the traces as an edit: the items it replaced, inserted or removed, each
// with what it was and what it became. An edit so kept applies, reverses exactly (the
// history's undo and redo) and tells the nets which items to look at again, so a board of
// tens of thousands of items is brought up to date by the few an edit touched.
#include <optional>
#include <string>
#include <vector>

#include "tracing/nets.h"
#include "tracing/traces.h"

// One item at `at`: inserted there (no `before`), removed from there (no `after`, the later
// items moving down one), or replaced.
struct TItemChange {
  TItemRef at;
  std::optional<TTraceItem> before, after;
  bool operator==(const TItemChange&) const = default;
};

struct TBoardSizeChange {
  std::optional<TBoardSizeMm> before, after;
  bool operator==(const TBoardSizeChange&) const = default;
};

struct TTraceEdit {
  std::vector<TItemChange> changes;  // applied in this order
  std::optional<TBoardSizeChange> boardSize;
  bool Empty() const { return changes.empty() && !boardSize; }
  // This edit followed by `later`, as one: a drag is one edit however many frames it took.
  void Append(const TTraceEdit& later);
  bool operator==(const TTraceEdit&) const = default;
};

void ApplyEdit(TTraces& traces, const TTraceEdit& edit);
// The edit that takes `edit`'s result back to what it was applied to.
TTraceEdit Reversed(const TTraceEdit& edit);

// The edits the tools make, each from the traces as they are now.
TTraceEdit EditAdding(const TTraces& traces, TTraceItem item);  // at the end of its list
TTraceEdit EditRemoving(const TTraces& traces, TItemRef item);
// Moves an item by (dx, dy) frame pixels. A via or a pad takes along the track ends that
// lie on its centre (where snapping put them) on the faces it reaches, so its joints
// hold; a track moves alone.
TTraceEdit EditMoving(const TTraces& traces, TItemRef item, double dx, double dy);
// `item`'s net (`net`, as the nets have it) takes `name`; its other items let go of
// theirs, so the name given last is the one the net has.
TTraceEdit EditNamingNet(const TTraces& traces, const TNet& net, TItemRef item, const std::string& name);
TTraceEdit EditSizingBoard(const TTraces& traces, std::optional<TBoardSizeMm> size);
