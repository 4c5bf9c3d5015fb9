#pragma once
// The blend: each slot's canvas grab is rectified through its corner quadrilateral onto
// the whole canvas, and the two rectified pictures are shown one over the other.
#include <array>

#include "platform/pixmap.h"

// Writes into `out` (same size and format as `grab`) the grab rectified through the
// quadrilateral `corners` (window coordinates, corner order 0..3): destination (x, y)
// copies the grab pixel at the truncated BilinearPoint(x / W, y / H) of the corners
// minus the canvas origin. A source position outside the grab is never read; its
// destination pixel becomes transparent 0x00000000.
// Fastest works on eight RGBA pixels at a time where the processor has AVX2; Plain
// one pixel at a time. Both give the same bits.
enum class TRectifyKernel { Fastest, Plain };
void Rectify(const TPixmap& grab, const std::array<float, 8>& corners, TPixmap& out,
             TRectifyKernel kernel = TRectifyKernel::Fastest);

// Prints "makeblend" and rectifies both slots' grabs into warpedPixmaps and
// warpedImages. A slot without a grab gets no warped picture.
void MakeBlend();
// B at alpha blendAmount, A over it at 1 - blendAmount, then the marks: the warped
// pictures in the classic view, the detail rendering when zoomed or in perspective.
// With "Difference" on, their difference instead of the mix; during a peek, only the
// face the mix shows least.
void DrawBlend();
