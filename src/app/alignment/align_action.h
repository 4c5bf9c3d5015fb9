#pragma once
// "Align" as the user meets it: the Blend band's button or the L key lines the faces up
// by their holes on a thread of its own while the window goes on drawing; the result
// sets B's flips and turn and both slots' handles, with "Perspective" on at 100%, and the
// band says in one line what was done, or why nothing was. Ctrl+Z goes back, as it does
// for any edit (app/history).
#include <string>
#include <vector>

#include "align/align.h"
#include "app/alignment/align_placement.h"
#include "app/app_state.h"

// Starts lining up the two loaded pictures; does nothing while a run is going or a slot
// is empty. Refines from the handles when the user has moved them. Pressed again on a
// board the last run found to fit several ways, with the same pictures and the handles
// it set, it shows the next of those ways instead, and the first after the last.
void StartAlignment();
bool AlignmentRunning();
// Cancel (the band's button or Escape) was pressed and the run is winding up.
bool AlignmentStopping();
// Its progress, 0 to 1, while it runs.
float AlignmentProgress();
// The same run, waited for: what the command line does.
TAlignResult AlignLoadedPictures();
// Sets the program to a result (B's orientation, both slots' handles, "Perspective" on
// at 100%) and says so in `alignStatus`; false, with the reason there and nothing
// changed, for a failed result or one that would change nothing. A result that fits
// several ways shows the first and keeps the others for Align pressed again.
bool ApplyAlignmentResult(const TAlignResult& result);
// At the start of every frame: drops the band's line and the rings once what they
// describe has changed, takes Escape as Cancel while a run goes on, and applies a
// finished run (before the frame's grabs are taken, so the new orientation is grabbed
// at once) if the pictures and handles are still those it was made from.
void FinishAlignment();
// An alignment as the history keeps it: the handles, orientations and view it replaced
// and those it set, with the band's line and the rings it showed.
struct TAlignmentStep {
  TAlignmentSnapshot before, after;
  std::vector<TShownHole> holes;
  std::string status;
};
// Ctrl+Z: back to the handles, orientations and view before the alignment, while nothing
// has changed them since; false, saying so in the band, when something has.
bool UndoAlignment(const TAlignmentStep& step);
// Ctrl+Y: the alignment again, while the handles are those it replaced.
bool RedoAlignment(const TAlignmentStep& step);
// Cancel: the running alignment stops at its next step and changes nothing; the band
// says so once it has.
void StopAlignment();
// Stops a running alignment and waits for its thread (the program is ending).
void CancelAlignment();
// The "Holes" option: the shared holes over the Blend view, coloured by residual, each
// with a short line that points the way B's hole lies off A's.
void DrawAlignedHoles();

// The placement a result gives for the current program state (also what the command
// line writes); none, with a reason, when the handles cannot all lie in the canvases.
std::optional<TAlignPlacement> PlaceResult(const TAlignResult& result, TSlotGeometry a, TSlotGeometry b,
                                           std::string& reason);
