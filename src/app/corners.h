#pragma once
// Each image slot carries four corner handles, dragged onto four matching features.
// Corner 0 maps to the top-left of the rectified picture, then clockwise: 1 top-right,
// 2 bottom-right, 3 bottom-left.
#include <array>

// Draws the active slot's quadrilateral, handles and labels, then moves the handle
// under the held mouse. Gives both slots their default corners on first use.
void DrawCorners();
// Gives both slots their default corners unless they have had positions already.
void EnsureDefaultCorners();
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
