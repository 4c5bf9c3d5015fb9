#pragma once
// A picture at full resolution with its chain of halved copies, for drawing it at any
// scale without aliasing: a view that shows several picture pixels per screen pixel
// samples the level whose pixels are about that size.
//
// Level k + 1 is level k averaged over 2 x 2 blocks; an odd last column or row is
// averaged with itself, so level k spans exactly 2^k times its size in level-0 pixels
// (a level-0 position p, pixel centres at integers, lies at (p + 0.5) / 2^k - 0.5 in
// level k). Every level has the base picture's pixel format. The chain ends at 1 x 1.
#include <memory>
#include <vector>

#include "platform/pixmap.h"

struct TMipPyramid {
  std::vector<std::shared_ptr<TPixmap>> levels;  // levels[0] is the picture itself

  const TPixmap& Base() const { return *levels.front(); }
};

// Builds the halved levels above `base` (which becomes level 0). Storage of `recycled`
// (a pyramid nobody else uses any more) is reused where it is large enough: on these
// machines fresh pages cost more than the averaging itself.
std::shared_ptr<TMipPyramid> BuildMipPyramid(std::shared_ptr<TPixmap> base,
                                             std::shared_ptr<TMipPyramid> recycled = nullptr);

// The smallest level whose both sides are still at least width x height (level 0 when
// none is smaller).
const TPixmap& LevelCovering(const TMipPyramid& pyramid, int width, int height);
