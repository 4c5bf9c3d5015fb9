#pragma once
// The one history of the work's edits, in the order they were made: traces, marks and
// alignments alike, so Ctrl+Z always takes back the newest of them.
#include <memory>
#include <variant>
#include <vector>

#include "tracing/trace_edits.h"

struct tDrawMark;
struct TAlignmentStep;

// A mark dropped on the view, or taken back by the band's "Undo" (always the newest mark).
struct TMarkEdit {
  std::shared_ptr<tDrawMark> mark;
  bool placed = true;
};

using THistoryEntry = std::variant<TTraceEdit, TMarkEdit, std::shared_ptr<const TAlignmentStep>>;

struct THistory {
  std::vector<THistoryEntry> done;    // the newest last: what Ctrl+Z takes back
  std::vector<THistoryEntry> undone;  // the newest undone last: what Ctrl+Y makes again
};
