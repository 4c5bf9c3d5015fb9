#pragma once
// Measuring each photo's lens from the holes both photos show. A projective mapping is
// exact only for a pinhole camera: a real lens bends the board's straight rows of holes,
// most at the photo's edges, where no choice of handles can follow them. So one radial
// term per photo (and a second where it pays) is fitted jointly with the projective
// mapping between the photos' pinhole frames, robustly, over all the shared holes. It is
// kept only when it places holes it was not fitted to better than the projective mapping
// alone does; otherwise the lenses stay none and the result as it was.
#include "align/align.h"

// The median distance (pixels of A) at which a projective mapping with one lens term per
// photo, fitted robustly to these pairs from `bToA`, leaves them: how far apart the holes
// would lie once the lenses are measured, where the projective mapping alone cannot
// bring them together.
double MedianWithLens(const std::vector<TLensPoint>& inA, const std::vector<TLensPoint>& inB,
                      const TAlignHomography& bToA, int widthA, int heightA, int widthB, int heightB);

// Replaces `result`'s mapping (and its holes' residuals) by one with lenses when the
// lenses earn their place; `a` and `b` are the photos' sizes in pixels.
void CorrectLens(TAlignResult& result, int widthA, int heightA, int widthB, int heightB);
