#pragma once
// Paints one face of the layout: laminate under green mask, copper, legend, pads, holes.
#include "board_layout.h"
#include "face_raster.h"

// Colours as a camera sees a green board with gold (immersion) finish.
inline constexpr TRgb kFaceMaskOverLaminate{24, 92, 48};
inline constexpr TRgb kFaceMaskOverCopper{56, 136, 66};
inline constexpr TRgb kFaceExposedCopper{214, 176, 96};
inline constexpr TRgb kFaceHole{16, 15, 14};
inline constexpr TRgb kFaceSilk{236, 236, 228};

// With `tentedVias`, vias lie under the solder mask, ring and hole.
TFaceRaster PaintFace(const TBoardLayout& layout, TFaceIndex face, double pixelsPerMm, bool tentedVias = false);
