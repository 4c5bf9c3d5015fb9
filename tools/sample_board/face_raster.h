#pragma once
// One face of the board as an RGB picture in board coordinates: pixel (i, j) covers
// board millimetres [i, i + 1) / pixelsPerMm by [j, j + 1) / pixelsPerMm. Shapes are
// painted hard-edged at a resolution above the photographs'; the cameras' supersampling
// does the antialiasing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board_layout.h"

struct TRgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};

class TFaceRaster {
 public:
  TFaceRaster(double widthMm, double heightMm, double pixelsPerMm, TRgb background);

  int Width() const { return width; }
  int Height() const { return height; }
  double PixelsPerMm() const { return pixelsPerMm; }
  const uint8_t* Row(int y) const { return rgb.data() + static_cast<size_t>(y) * width * 3; }
  // For artwork painted pixel by pixel (a real board's layer pictures).
  uint8_t* MutableRow(int y) { return rgb.data() + static_cast<size_t>(y) * width * 3; }

  // Each paints the pixels whose centres fall inside the shape.
  void FillRect(const TRect& area, TRgb colour);
  void FillCircle(TPoint centre, double radius, TRgb colour);
  // A segment `lineWidth` wide with round ends.
  void FillStroke(TPoint from, TPoint to, double lineWidth, TRgb colour);

 private:
  int width;
  int height;
  double pixelsPerMm;
  std::vector<uint8_t> rgb;

  // The pixel columns (or rows) whose centres lie in [lowMm, highMm), clamped.
  void PixelSpan(double lowMm, double highMm, int limit, int& first, int& end) const;
  void Put(int x, int y, TRgb colour);
};
