#pragma once
// Takes the photograph: every photo pixel is traced back onto the board plane through
// the inverse homography and averaged over n x n sample points; outside the board the
// rays land on the table. Then a lens blur, uneven light and sensor noise.
#include <cstdint>
#include <vector>

#include "board_layout.h"
#include "face_raster.h"
#include "homography.h"
#include "table_clutter.h"

// A lens's radial distortion, barrel (k1 < 0) or pincushion (k1 > 0): what a pinhole
// camera shows at u lands in the photo at c + (u - c) (1 + k1 r^2 + k2 r^4), with
// r = |u - c| / R, c the photo's centre and R half its diagonal.
struct TLens {
  double k1 = 0;
  double k2 = 0;
  TPoint centre;
  double radius = 1;

  // Where a pinhole camera's point lands in the photo.
  TPoint Distort(TPoint pinhole) const;
  // What the photo's point shows: the inverse of Distort.
  TPoint Undistort(TPoint photo) const;
};

TLens MakeLens(double k1, double k2, int photoWidth, int photoHeight);

struct TPhotoLook {
  // Brightness change from the photo's centre to its right and bottom edges.
  double lightSlopeX = 0;
  double lightSlopeY = 0;
  uint32_t noiseSeed = 0;
  TLens lens;
  // A scanner's white lid instead of a wooden table behind the board.
  bool scannerLid = false;
  // The lens's blur: a Gaussian's standard deviation in photo pixels.
  double blurSigma = 0.7;
  // A shadow (a hand's, the camera's) over the part of the photo beyond a line: the
  // line's normal at shadowAngle radians, its distance from the photo's centre a share of
  // half the diagonal; light falls to 1 - shadowDepth across a soft edge.
  double shadowDepth = 0;
  double shadowAngle = 0;
  double shadowOffset = 0;
  std::vector<TClutterItem> clutter;
};

// Rows top-down, RGB8.
std::vector<uint8_t> RenderPhoto(const TFaceRaster& face, const TBoardLayout& layout, const THomography& boardToPhoto,
                                 int width, int height, const TPhotoLook& look);

// Samples per photo pixel along each axis: enough that neighbouring samples land no
// further apart on the board than the face raster's pixels, so fine tracks do not alias.
int SamplesPerAxis(const TFaceRaster& face, const TBoardLayout& layout, const THomography& boardToPhoto);
