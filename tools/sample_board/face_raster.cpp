/*
 * Paints flat shapes into a row-major RGB byte buffer, with shapes given in board millimetres and
 * converted to pixels on the way in. The filling methods first ask PixelSpan for the columns and
 * rows to visit, clamped to the picture, and then write through Put, which relies on that
 * clamping. Paint is opaque, so where shapes overlap the later call wins.
 */
#include "face_raster.h"

#include <algorithm>
#include <cmath>

// Rounding up keeps a partly covered last column or row: 10.02 mm at 20 pixels per mm is 200.4, so
// 201 pixels.
TFaceRaster::TFaceRaster(double widthMm, double heightMm, double pixelsPerMm, TRgb background)
    : width(static_cast<int>(std::ceil(widthMm * pixelsPerMm))),
      height(static_cast<int>(std::ceil(heightMm * pixelsPerMm))),
      pixelsPerMm(pixelsPerMm),
      rgb(static_cast<size_t>(width) * height * 3) {
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = background.r;
    rgb[i + 1] = background.g;
    rgb[i + 2] = background.b;
  }
}

// Pixel i has its centre at i + 0.5, hence the half pixel taken off before rounding up. At 10
// pixels per mm, 0.2 to 0.5 mm gives first 2 and end 5, so pixels 2, 3 and 4. The end is
// exclusive, so spans that share a boundary never share a pixel.
void TFaceRaster::PixelSpan(double lowMm, double highMm, int limit, int& first, int& end) const {
  first = std::clamp(static_cast<int>(std::ceil(lowMm * pixelsPerMm - 0.5)), 0, limit);
  end = std::clamp(static_cast<int>(std::ceil(highMm * pixelsPerMm - 0.5)), 0, limit);
}

// No bounds check: x and y must already lie inside the picture.
void TFaceRaster::Put(int x, int y, TRgb colour) {
  uint8_t* pixel = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
  pixel[0] = colour.r;
  pixel[1] = colour.g;
  pixel[2] = colour.b;
}

void TFaceRaster::FillRect(const TRect& area, TRgb colour) {
  int x0, x1, y0, y1;
  PixelSpan(area.left, area.right, width, x0, x1);
  PixelSpan(area.top, area.bottom, height, y0, y1);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      Put(x, y, colour);
    }
  }
}

void TFaceRaster::FillCircle(TPoint centre, double radius, TRgb colour) {
  // A stroke of no length is a disc, as its round ends coincide.
  FillStroke(centre, centre, 2 * radius, colour);
}

void TFaceRaster::FillStroke(TPoint from, TPoint to, double lineWidth, TRgb colour) {
  const double radius = lineWidth / 2;
  int x0, x1, y0, y1;
  PixelSpan(std::min(from.x, to.x) - radius, std::max(from.x, to.x) + radius, width, x0, x1);
  PixelSpan(std::min(from.y, to.y) - radius, std::max(from.y, to.y) + radius, height, y0, y1);
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  // Zero when both ends coincide; the test below then keeps t at 0 instead of dividing by it.
  const double lengthSquared = dx * dx + dy * dy;
  for (int y = y0; y < y1; ++y) {
    const double py = (y + 0.5) / pixelsPerMm - from.y;
    for (int x = x0; x < x1; ++x) {
      const double px = (x + 0.5) / pixelsPerMm - from.x;
      // Distance from the pixel centre to the nearest point of the segment.
      const double t = lengthSquared > 0 ? std::clamp((px * dx + py * dy) / lengthSquared, 0.0, 1.0) : 0.0;
      const double ex = px - t * dx;
      const double ey = py - t * dy;
      if (ex * ex + ey * ey <= radius * radius) {
        Put(x, y, colour);
      }
    }
  }
}
