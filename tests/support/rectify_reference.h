#pragma once
// The rectifier written the plain way, pixel by pixel through BilinearPoint, ReadPixel
// and WritePixel: the oracle the fast version must match bit for bit.
#include <array>

#include "imaging/pixmap.h"

void RectifyReference(const TPixmap& grab, const std::array<float, 8>& corners, TPixmap& out);
