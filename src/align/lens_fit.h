#pragma once
// Measuring each photo's lens from the holes both photos show. A projective mapping is
// exact only for a pinhole camera: a real lens bends the board's straight rows of holes,
// most at the photo's edges, where no choice of handles can follow them. So one radial
// term per photo (and a second where it pays) is fitted jointly with the projective
// mapping between the photos' pinhole frames, robustly, over all the shared holes. It is
// kept only when it places holes it was not fitted to better than the projective mapping
// alone does; otherwise the lenses stay none and the result as it was.
#include <vector>

#include <opencv2/core.hpp>

#include "align/align.h"

// What the fit knows of one photo: its size in pixels, and points measured along the
// board's straight sides in it (see TBoardOutline), which a pinhole camera would show on
// one line per side: where holes are few or lie only in the board's middle, the sides
// tell the lens the holes barely see.
struct TLensPhoto {
  int width = 0;
  int height = 0;
  std::vector<std::vector<TLensPoint>> straightSides;
};

// The model CorrectLens chose, which RefitLens keeps: a second term or not, and whether
// the sides' evidence joins the holes' (only where it measurably helps: the held-out
// holes lie no worse with it, and the lens the holes give alone leaves the sides bent).
struct TLensChoice {
  bool k2 = false;
  bool sides = false;
};

// A first measure of the photos' lenses from holes paired under the projective mapping
// `bToA`, where that mapping alone cannot bring them together: one term per photo, fitted
// robustly with the mapping between their pinhole frames.
struct TLensGuess {
  TLens lensA, lensB;
  TAlignHomography bToA{};
};
TLensGuess GuessLenses(const std::vector<TLensPoint>& inA, const std::vector<TLensPoint>& inB,
                       const TAlignHomography& bToA, int widthA, int heightA, int widthB, int heightB);

// Replaces `result`'s mapping (and its holes' residuals) by one with lenses when the
// lenses earn their place, and says which model it chose.
TLensChoice CorrectLens(TAlignResult& result, const TLensPhoto& a, const TLensPhoto& b);

// Fits `result`'s lenses and mapping again, from where they are, over its holes (after
// they were paired afresh through the lenses), keeping the model CorrectLens chose;
// every hole's residual follows.
void RefitLens(TAlignResult& result, const TLensPhoto& a, const TLensPhoto& b, TLensChoice choice);

// The result's mapping (and lenses) linearised at its holes, as its fit saw them: each
// hole's residual (where the mapping puts B's view less where A shows it, x then y,
// pixels of A), how those move with each term the fit chose (the mapping's eight and the
// lens terms measured: one row per residual), and the weight the fit gives each hole.
struct TMappingLinearisation {
  std::vector<double> residuals;
  cv::Mat jacobian;
  std::vector<double> weights;
};
TMappingLinearisation LineariseMapping(const TAlignResult& result, int widthA, int heightA, int widthB, int heightB);
