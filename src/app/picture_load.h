#pragma once
// Loading pictures on a thread of their own: one picture into a slot, a session's two, or
// those named on the command line. A scanned board of a hundred megapixels takes seconds
// to load: meanwhile the window goes on drawing, a dialog shows the load's progress, and
// Escape or its "Cancel" button stops it, leaving everything as it was. A quick load is
// waited for and placed within the frame that asked for it, exactly as a load without a
// thread would be.
#include <functional>
#include <string>

#include "imaging/pixmap_loader.h"

// What a load does with its pictures once it has ended, on the frame loop's thread;
// `late` when frames were drawn meanwhile. Never called for a stopped load.
using TPlaceLoaded = std::function<void(bool late)>;
// The load itself, on its own thread: reads what it must, telling `progress` the share
// done (which answers false once the load is to stop), and gives back how to place it.
// It must not touch the program's state: that is the placement's job.
using TLoadWork = std::function<TPlaceLoaded(const TLoadProgress& progress)>;

// Starts `work`, shown in the dialog as `shownName`, and waits up to app.loadPatienceMs
// for it: a load that has ended by then is placed at once; a longer one goes on while
// frames are drawn and is placed by FinishPictureLoad. While another load goes on it
// loads nothing and says so (the input rules keep the program from asking then: files
// dropped meanwhile wait, and the controls that load are behind the Loading dialog).
void StartPictureLoad(const std::string& shownName, TLoadWork work);
bool PictureLoadRunning();
// Once per frame, before anything is drawn: Escape stops a load under way, and a load
// that has ended is placed (or, stopped, dropped).
void FinishPictureLoad();
// The "Loading" dialog while a load goes on.
void PictureLoadDialog();
// Stops a load under way and waits for its thread; nothing is placed.
void CancelPictureLoad();
