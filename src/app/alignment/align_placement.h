#pragma once
// Turning an alignment (B's photo mapped onto A's) into what the user would have set by
// hand: B's flips and turn so that it shows the board the same way round as A, and both
// slots' handles, so that the perspective mappings through them make the faces
// coincide. Everything downstream (the Blend view, the loupe, the export, sessions) then
// works on ordinary handles. Pure arithmetic: the command line and tests call it too.
#include <array>
#include <optional>
#include <vector>

#include "app/view_transform.h"

// Row-major 3 x 3 projective map acting on (x, y, 1).
using THomography2 = std::array<double, 9>;

struct TSlotGeometry {
  TOrientation orientation;
  int pictureWidth = 0;
  int pictureHeight = 0;
  std::array<float, 8> corners{};  // window pixels
  TLensTerms lens{};               // the picture's lens, none for the projective mapping alone
};

struct TAlignPlacement {
  TOrientation orientationB;
  std::array<float, 8> cornersA{};
  std::array<float, 8> cornersB{};
};

// `bToA` maps B's picture pixels onto A's, between their pinhole frames where `a` and `b`
// have lenses. A's handles go on `boardInA` (four corners in A's picture pixels, in order
// round the board) when given, otherwise they stay where `a` has them; B's handles go
// where B shows the same points (all of them where the photos show them). A board that would put a
// handle outside either canvas is framed a little inside its corners instead. None when
// no placement keeps all eight handles inside the canvases.
std::optional<TAlignPlacement> PlaceAlignment(const THomography2& bToA, const std::optional<std::array<TVec2, 4>>& boardInA,
                                              const TSlotGeometry& a, const TSlotGeometry& b, int canvasWidth,
                                              int canvasHeight);

// The picture points under a slot's handles, corner 0 to 3.
std::array<TVec2, 4> HandlesInPicture(const TSlotGeometry& slot, int canvasWidth, int canvasHeight);

// Where a point of A's picture shows in the Blend view's rectangle frame, through A's
// handles (perspective) and lens; none when they outline no convex shape.
std::optional<TVec2> PictureToRectangle(const TSlotGeometry& a, TVec2 inPicture, int canvasWidth, int canvasHeight);
