#pragma once
// The Blend view beyond the classic one: zoomed in, or with the perspective mapping, both
// faces are drawn afresh from their full-resolution pictures through the slot's corner
// mapping, flips, turn and fit, so that detail the canvas-sized grabs never held shows.
#include <string>

#include "app/view_transform.h"
#include "imaging/mip_pyramid.h"
#include "imaging/pixmap.h"

// Fills every pixel of `out` (RGBA8) with the picture as seen through `screenToPicture`
// (an `out` pixel to a level-0 picture position, lens included): bilinear within a mip
// level, blended
// between the two levels around the footprint of a screen pixel, so that magnified
// pixels are smooth and minified ones are averaged rather than skipped (no moire on fine
// parallel traces). Positions outside the picture come out transparent. Rows are shared
// among the processor's cores. Fastest works on eight pixels at a time where the
// processor has AVX2, Plain one at a time; both give the same bits.
enum class TRenderKernel { Fastest, Plain };
void RenderDetail(const TMipPyramid& picture, const TPictureMapping& screenToPicture, TPixmap& out,
                  TRenderKernel kernel = TRenderKernel::Fastest);

// A slot's flips and turn, and its canvas position to full-resolution picture position
// (the slot must hold a picture).
TOrientation SlotOrientation(int s);
TAffine2 SlotCanvasToPicture(int s);
// The slot's lens, with its canvas-to-picture conversion.
TCanvasLens SlotCanvasLens(int s);

// Rectangle-frame position to full-resolution picture position for slot s: the slot's
// corner mapping (perspective when asked for and the handles allow it), then its
// orientation and fit, then its lens. `perspectiveUsed` tells which mapping.
TPictureMapping SlotRectangleToPicture(int s, bool& perspectiveUsed);
// Screen pixel of the Blend view to full-resolution picture position for slot s: the view's
// zoom and pan, then the slot's rectangle-to-picture mapping. `perspectiveUsed` tells
// which corner mapping.
TPictureMapping SlotScreenToPicture(int s, bool& perspectiveUsed);

// True when the Blend view shows the detail rendering rather than the classic one: zoomed
// in, in perspective, or with a lens, which the canvas-sized grabs cannot undo.
bool DetailViewActive();
// Re-renders both faces when the view, the option or the visit changed since the last
// render; a frame that changes nothing costs nothing here.
void UpdateDetailView();
// Forgets the last rendering, so the next update renders again (a new visit's corners).
void InvalidateDetailView();
// One line naming the slots whose handles allow no perspective mapping, or "".
std::string PerspectiveFallbackMessage();
