#pragma once
// The pinhole camera that photographs a face: where it stands and how it is turned,
// reduced to the homography from board millimetres to photo pixel centres.
#include "homography.h"

struct TCameraPose {
  // Rotation about an axis in the board plane through the board's centre, at
  // `tiltAxisDegrees` from board x.
  double tiltDegrees = 0;
  double tiltAxisDegrees = 0;
  // Rotation about the optical axis.
  double turnDegrees = 0;
  // The larger of the board's projected width and height over the photo's.
  double fill = 0.7;
  // Where the board's centre lands, as a fraction of the photo's size from its centre.
  double shiftX = 0;
  double shiftY = 0;
  // The bottom face is photographed from below, which mirrors board x.
  bool fromBelow = false;
};

THomography CameraHomography(const TCameraPose& pose, double boardWidthMm, double boardHeightMm, int photoWidth,
                             int photoHeight);
