/*
 * Keeps two stacks of edits, done and undone, and passes entries between them. Recording pushes
 * onto done or extends its newest entry. Undo and Redo both go through Move, which pops the newest
 * entry of one stack, has Step apply it in the right direction and pushes it onto the other.
 */
#include "app/history/history.h"

#include <algorithm>

#include "app/alignment/align_action.h"
#include "app/app_state.h"
#include "app/input_focus.h"
#include "app/tracing/trace_tools.h"
#include "platform/input.h"

namespace {

void Record(THistoryEntry entry) {
  app.history.done.push_back(std::move(entry));
  app.history.undone.clear();
}

// Marks are taken back and put back at the end of the list, where they were placed.
void PlaceMark(const std::shared_ptr<tDrawMark>& mark) { app.marks.push_back(mark); }

// The search runs from the end and compares pointers, so it finds this very mark, not one that
// looks alike. A reverse iterator's base() lies one element further on, hence the std::next before
// erasing. A mark no longer in the list is ignored.
void TakeMarkBack(const std::shared_ptr<tDrawMark>& mark) {
  const auto found = std::find(app.marks.rbegin(), app.marks.rend(), mark);
  if (found != app.marks.rend()) app.marks.erase(std::next(found).base());
}

// Applies an entry forwards or backwards; false when it no longer applies (the handles
// changed since an alignment), and then it leaves the history.
bool Step(const THistoryEntry& entry, bool forwards) {
  if (const auto* edit = std::get_if<TTraceEdit>(&entry)) {
    EditTracesFromHistory(forwards ? *edit : Reversed(*edit));
    return true;
  }
  if (const auto* mark = std::get_if<TMarkEdit>(&entry)) {
    // Redoing a placement and undoing a removal both put the mark back; the other two cases take
    // it away.
    if (mark->placed == forwards) {
      PlaceMark(mark->mark);
    } else {
      TakeMarkBack(mark->mark);
    }
    return true;
  }
  const auto& step = *std::get<std::shared_ptr<const TAlignmentStep>>(entry);
  return forwards ? RedoAlignment(step) : UndoAlignment(step);
}

// With A and B done, undoing leaves A in done and B in undone; redoing moves B back. An empty
// stack changes nothing.
void Move(std::vector<THistoryEntry>& from, std::vector<THistoryEntry>& to, bool forwards) {
  if (from.empty()) return;
  THistoryEntry entry = std::move(from.back());
  from.pop_back();
  if (Step(entry, forwards)) to.push_back(std::move(entry));
}

}  // namespace

// An edit is merged only when the newest entry is a trace edit too. If a mark came in between, it
// gets an entry of its own, which keeps the order of undoing true.
void RecordTraceEdit(const TTraceEdit& edit, bool continuesLast) {
  if (continuesLast && !app.history.done.empty()) {
    if (auto* last = std::get_if<TTraceEdit>(&app.history.done.back())) {
      last->Append(edit);
      return;
    }
  }
  Record(edit);
}

void RecordMarkEdit(TMarkEdit edit) { Record(std::move(edit)); }

void RecordAlignment(std::shared_ptr<const TAlignmentStep> step) { Record(std::move(step)); }

void Undo() { Move(app.history.done, app.history.undone, false); }

void Redo() { Move(app.history.undone, app.history.done, true); }

void ForgetHistory() { app.history = {}; }

void HandleHistoryKeys() {
  if (!ViewKeysActive()) return;
  if (KeyChordHit('Z', kModCtrl)) Undo();
  if (KeyChordHit('Y', kModCtrl)) Redo();
}
