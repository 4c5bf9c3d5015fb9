#pragma once
// Paints one face of the layout: laminate under green mask, copper, legend, pads, holes.
#include "board_layout.h"
#include "face_raster.h"

// With `tentedVias`, vias lie under the solder mask, ring and hole.
TFaceRaster PaintFace(const TBoardLayout& layout, TFaceIndex face, double pixelsPerMm, bool tentedVias = false);
