#pragma once
// Things lying on the table around the board, for photos with a cluttered background:
// nuts whose threaded hole looks just like a drilled one, screws, a strip of perforated
// board with its grid of holes, a pen and a note. In board millimetres, clear of the
// board, so that only what lies on the board may be taken for its holes.
#include <cstdint>
#include <optional>
#include <vector>

#include "board_layout.h"
#include "face_raster.h"

struct TClutterItem {
  enum class TKind { Nut, Screw, Perfboard, Pen, Note };
  TKind kind = TKind::Nut;
  TPoint centre;
  double angleRadians = 0;
  // Along the angle and across it; a nut's or screw's diameter is its length.
  double lengthMm = 0;
  double widthMm = 0;
};

std::vector<TClutterItem> MakeClutter(const TBoardLayout& layout, uint32_t seed);

// The colour of whatever item covers board millimetre (x, y), if one does.
std::optional<TRgb> ClutterAt(const std::vector<TClutterItem>& items, double x, double y);
