#pragma once
// A real board's artwork, from the pictures of its layers that gerbv renders from the
// board's Gerber and drill files (tests/align/render_board_layers.py): both faces painted
// as the made-up boards are, the outline's shape and every drilled hole, in the same
// board millimetres as the made-up layouts.
#include <string>

#include "board_layout.h"
#include "face_raster.h"

struct TLayerBoard {
  // Size, outline (edge.mask) and drills; the faces' shape lists stay empty, as the
  // rasters below hold what each face shows.
  TBoardLayout layout;
  TFaceRaster top;
  TFaceRaster bottom;
};

// Reads folder/layers.json (the pictures' pixels per mm) and the layer pictures beside
// it: outline.png, drill.png and {top,bottom}-{copper,mask,silk}.png, white where the
// layer draws (a mask layer draws its openings); a missing silk layer is blank. The board
// is cut to the outline's bounding box. Throws std::runtime_error naming the file when a
// picture is missing, unreadable or of another size, or the outline encloses nothing.
TLayerBoard LoadLayerBoard(const std::string& folder);
