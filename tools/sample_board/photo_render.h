#pragma once
// Takes the photograph: every photo pixel is traced back onto the board plane through
// the inverse homography and averaged over n x n sample points; outside the board the
// rays land on the table. Then a lens blur, uneven light and sensor noise.
#include <cstdint>
#include <vector>

#include "face_raster.h"
#include "homography.h"

struct TPhotoLook {
  // Brightness change from the photo's centre to its right and bottom edges.
  double lightSlopeX = 0;
  double lightSlopeY = 0;
  uint32_t noiseSeed = 0;
};

// Rows top-down, RGB8.
std::vector<uint8_t> RenderPhoto(const TFaceRaster& face, double boardWidthMm, double boardHeightMm,
                                 const THomography& boardToPhoto, int width, int height, const TPhotoLook& look);

// Samples per photo pixel along each axis: enough that neighbouring samples land no
// further apart on the board than the face raster's pixels, so fine tracks do not alias.
int SamplesPerAxis(const TFaceRaster& face, double boardWidthMm, double boardHeightMm,
                   const THomography& boardToPhoto);
