#pragma once
// Ctrl+Z and Ctrl+Y over the one history (app.history): every edit of the traces, every
// mark placed or taken back and every alignment, undone and redone in the order they
// were made. A new edit forgets what was undone; opening a session forgets it all.
#include "app/history/history_state.h"

void RecordTraceEdit(const TTraceEdit& edit, bool continuesLast);
void RecordMarkEdit(TMarkEdit edit);
void RecordAlignment(std::shared_ptr<const TAlignmentStep> step);
void Undo();
void Redo();
void ForgetHistory();
// Ctrl+Z and Ctrl+Y, whenever no text field or dialog takes the keys.
void HandleHistoryKeys();
