#pragma once
// Paints one face of the layout: laminate under green mask, copper, legend, pads, holes.
#include "board_layout.h"
#include "face_raster.h"

TFaceRaster PaintFace(const TBoardLayout& layout, TFaceIndex face, double pixelsPerMm);
