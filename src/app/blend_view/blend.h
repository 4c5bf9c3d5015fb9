#pragma once
// The blend: each slot's canvas grab is rectified through its corner quadrilateral onto
// the whole canvas, and the two rectified pictures are shown one over the other.
#include <array>

#include "imaging/pixmap.h"

// Writes into `out` (same size and format as `grab`) the grab rectified through the
// quadrilateral `corners` (window coordinates, corner order 0..3): destination (x, y)
// copies the grab pixel at the truncated BilinearPoint(x / W, y / H) of the corners
// minus the canvas origin. A source position outside the grab is never read; its
// destination pixel becomes transparent 0x00000000.
// The row kernels give the same bits: Avx512 works on sixteen RGBA pixels at a time,
// Avx2 on eight, Plain on one; Fastest is the widest this processor runs.
enum class TRectifyKernel { Fastest, Avx512, Avx2, Plain };
// Whether this processor runs `kernel`; Fastest and Plain run everywhere. A kernel that
// does not run, or a grab a wide kernel cannot take, is rectified by Plain.
bool RectifyKernelRuns(TRectifyKernel kernel);
void Rectify(const TPixmap& grab, const std::array<float, 8>& corners, TPixmap& out,
             TRectifyKernel kernel = TRectifyKernel::Fastest);

// Prints "makeblend" and rectifies both slots' grabs into warpedPixmaps and
// warpedImages (new images drawing those pixmaps). A slot without a grab gets no
// warped picture. The rows of both are shared among at most `maxThreads` threads
// (0: one per core); the pixels are the same for any number.
void MakeBlend(int maxThreads = 0);
// B at alpha blendAmount, A over it at 1 - blendAmount, then the marks: the warped
// pictures in the classic view, the detail rendering when zoomed or in perspective.
// With "Difference" on, their difference instead of the mix; during a peek, only the
// face the mix shows least.
void DrawBlend();
