#pragma once
// The Blend view's tracing tools. "Trace" (a toggle in the mix row's free columns, or its
// key) switches the view between the classic marks and tracing; off, as it starts, the
// view is the classic one. While tracing:
//   Track    clicks lay a polyline on the traced face; Escape or a right click ends it,
//            Backspace takes its last point back; each point snaps onto a via, a pad or a
//            track of that face within a few screen pixels, so joints are exact
//   Via      one click places a via, joining both faces: on the centre of a drilled hole
//            the traced face's photo shows within a few screen pixels, else on what it is
//            near
//   Pad      one click places a pad on the traced face, named by the pin field ("U3.7");
//            the pin's number then counts on for the next pad
//   Ruler    (in the view's options row) two clicks measure the distance between them,
//            in mm once the board's size is known, until Escape; a length typed in the
//            size field then gives the board the size that puts them that far apart
//   Select   a click picks an item, a drag moves it (a via or a pad with the track ends
//            joined at its centre), Delete removes it; "Name" gives its net the name in
//            the net field
// The traced face follows the mix (the face more shown); the face key turns that round.
// Hovering any item lights its whole net on both faces; items joined to nothing show in
// their own colour. Every point goes through the Blend view's zoom and pan.
#include "tracing/nets.h"
#include "tracing/trace_edits.h"
#include "tracing/traces.h"

// The "Trace" toggle, at the cursor of the band's row that holds it.
void TraceToggle();
// The ruler's tool button, at the cursor of the view's options row while tracing.
void RulerButton();
// The keys of tracing, while the view takes keys: the toggle, and while tracing the face,
// ending a track, taking a point back and deleting the selection.
void HandleTraceKeys();
// While tracing, in place of the mark tools row: the tools, the face, the width, the pin
// and net fields with "Name", the board's size and the pointer's place in mm.
void TraceToolsRow();
// While tracing, the mouse on the canvas: laying, placing, selecting and moving items, and
// the net under the pointer.
void TraceOnCanvas();
// The traces over the blend, clipped to the canvas.
void DrawTraces();
// Returns once the pictures of the traces being painted away from the frames are done:
// the next frame then shows the view's own.
void WaitForTracePictures();
// Told of each edit before it is applied and after (with the nets brought up to date),
// so that the picture of the traces is painted again only where the edit reached.
void NoteEditedArea(const TTraceEdit& edit, bool applied);

// The net lit on both faces: the one under the pointer (on the view or the list of nets),
// or else the selected item's; -1 for none.
int LitNet();
// The ruler's measurement as shown: its ends, the second the pointer's place until it
// is clicked; empty unless the ruler is the tool and has a first end.
std::vector<TTracePoint> RulerEnds();
// The face a click traces on now.
TFace TracedFace();
// The nets of the traces as they are now, brought up to date by each edit.
const TNetlist& CurrentNets();
// Every change to the traces goes through here: it is applied, the nets follow it, and
// the history keeps it (as a step of the last edit, for a drag's later frames).
void EditTraces(const TTraceEdit& edit, bool continuesLast = false);
// An edit undone or made again: applied, with the nets following, and nothing held.
void EditTracesFromHistory(const TTraceEdit& edit);
// The traces were replaced whole (a session opened): nothing of the old ones is being
// laid, held or dragged, and the nets are worked out afresh.
void TracesReplaced();
// One of the tracing tools' fields (pin, net, board size) holds the focus and is drawn.
bool TraceFieldFocused();
