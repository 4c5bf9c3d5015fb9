#pragma once
// Loading a picture into a slot on a thread of its own. A scanned board of a hundred
// megapixels takes seconds to load: meanwhile the window goes on drawing, a dialog shows
// the load's progress, and Escape or its "Cancel" button stops it, leaving the slot as
// it was. A quick load is waited for and placed within the frame that asked for it,
// exactly as a load without a thread would be.
#include <string>

// Starts loading `path` into the slot and waits up to app.loadPatienceMs for it: a load
// that has ended by then is placed at once; a longer one goes on while frames are drawn
// and is placed by FinishSlotLoad. Does nothing while another load goes on.
void StartSlotLoad(int slot, const std::string& path);
bool SlotLoadRunning();
// Once per frame, before anything is drawn: Escape stops a load under way, and a load
// that has ended is placed (or, stopped, dropped).
void FinishSlotLoad();
// The "Loading" dialog while a load goes on.
void SlotLoadDialog();
// Stops a load under way and waits for its thread; the slot stays as it was.
void CancelSlotLoad();
