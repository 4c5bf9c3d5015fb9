#pragma once
// The loupe: while a handle is dragged, rested on or nudged, a magnified view of the
// full-resolution picture around the handle's exact point, so that it can be put on a
// feature far smaller than a canvas pixel without the handle's disc hiding it.

// Side of the loupe in window pixels; its middle pixel shows the handle's point.
constexpr int kLoupeSize = 161;
// Window pixels per canvas pixel inside the loupe.
constexpr int kLoupeZoom = 8;
constexpr int kLoupeMargin = 8;

// Draws the loupe for the active slot's handle `corner` in the corner of the canvas
// diagonally away from it, so that it never covers the handle. The slot must hold a
// picture. The picture is rendered again only when the handle, the slot's orientation or
// its picture changed.
void DrawHandleLoupe(int corner);
// Top-left window position of the loupe for a handle at window position (x, y).
void LoupePlacement(float x, float y, int& left, int& top);
