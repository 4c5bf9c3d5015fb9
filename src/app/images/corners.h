#pragma once
// Each image slot carries four corner handles, dragged onto four matching features.
// Corner 0 maps to the top-left of the rectified picture, then clockwise: 1 top-right,
// 2 bottom-right, 3 bottom-left.
#include <array>
#include <cstdint>

// Draws the active slot's quadrilateral, handles and labels, then moves the handle
// grabbed by the held mouse. Gives both slots their default corners on first use.
void DrawCorners();
// Where both slots' handles start.
std::array<float, 8> DefaultCorners();
// Gives both slots their default corners unless they have had positions already.
void EnsureDefaultCorners();
// The keys 0 to 3 choose that handle of the active slot for the arrow keys, without
// moving it (a click moves a handle onto the pointer's whole pixel), and show its loupe.
void ChooseCornerByKey();
// The arrow keys move the active slot's handle last dragged, clicked or chosen by one
// canvas pixel, by a quarter of one with Shift held.
void NudgeSelectedCorner();
// How long the loupe stays up after a nudge or a choice by key.
constexpr uint32_t kNudgeLoupeMs = 1500;
// The active slot's handle to magnify: the one being dragged, else the one the mouse
// rests on, else the one nudged or chosen within kNudgeLoupeMs; -1 for none.
int LoupeCorner();
// Index of the first corner of the active slot within 15 pixels of the mouse, or -1.
int CornerUnderMouse();
// Squares summed in single precision, root in double, rounded back to single.
float Distance(float x1, float y1, float x2, float y2);
// The point at normalised (u, v) of the quadrilateral, in single precision.
std::array<float, 2> BilinearPoint(float u, float v, float x0, float y0, float x1, float y1,
                                   float x2, float y2, float x3, float y3);
// The drawing handle that places the active slot's picture, flipped and turned as
// chosen, exactly over the canvas. The slot must hold a picture.
std::array<int, 2> OrientationHandle();
// The same for slot s.
std::array<int, 2> OrientationHandleOf(int s);
