#pragma once
// The 2D drawing API. All drawing state lives here: the free functions keep it, clamp
// it, and hand every call with the state in force to the current backend (OpenGL in
// the program, a recorder in tests).
//
// Geometry: window pixels, origin top-left, y down. A shape is laid out in local
// coordinates (px, py) relative to its position (x, y) and lands on the window at
//   (x + ox + sX cos(r) px - sY sin(r) py,  y + oy + sX sin(r) px + sY cos(r) py)
// with r the rotation in degrees (clockwise on screen), (sX, sY) the scale and
// (ox, oy) the origin. Colour multiplies what is drawn; alpha scales its opacity.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image.h"
#include "imaging/pixmap.h"

enum TBlendMode : int {
  SOLIDBLEND = 1,  // no blending
  MASKBLEND = 2,   // pixels with alpha below one half are skipped, the rest are opaque
  ALPHABLEND = 3,  // colour src*a + dst*(1-a); alpha src_a + dst_a*(1-src_a)
  LIGHTBLEND = 4,  // additive
  SHADEBLEND = 5,  // multiplies the destination
};

// Values match OpenGL's so the backend can pass them straight on.
constexpr int POLYGON_MODE_LINE = 0x1B01;
constexpr int POLYGON_MODE_FILL = 0x1B02;

struct TViewport {
  int x = 0, y = 0, width = 0, height = 0;
};

struct TDrawState {
  int r = 255, g = 255, b = 255;
  float alpha = 1.0f;
  int blend = SOLIDBLEND;
  float rotation = 0.0f;
  float scaleX = 1.0f, scaleY = 1.0f;
  float originX = 0.0f, originY = 0.0f;
  TViewport viewport;  // drawing is clipped to it; one of no area hides everything
  int polygonMode = POLYGON_MODE_FILL;
};

enum class TDrawOp { Rect, Line, Oval, Poly, Text, Image, ImageRect, SubImageRect };

// One drawing call with the state that was in force.
struct TDrawCall {
  TDrawOp op = TDrawOp::Rect;
  TDrawState state;
  float x = 0, y = 0, w = 0, h = 0;        // position and size (Line: x, y to x2, y2)
  float x2 = 0, y2 = 0;                    // Line end
  bool lastPixel = true;                   // Line: include the end pixel
  float sx = 0, sy = 0, sw = 0, sh = 0;    // SubImageRect source rectangle
  float hx = 0, hy = 0;                    // handle used for images
  int frame = 0;
  std::string text;                        // Text
  std::vector<float> points;               // Poly: x0, y0, x1, y1, ...
  std::shared_ptr<const TImage> image;     // Image, ImageRect, SubImageRect
};

class TDrawBackend {
 public:
  virtual ~TDrawBackend() = default;
  virtual void Draw(const TDrawCall& call) = 0;
  // Clears the back buffer to opaque black.
  virtual void Clear() = 0;
  // Copies the back buffer rectangle as RGBA8, rows top-down, alpha 255.
  virtual std::shared_ptr<TPixmap> Grab(int x, int y, int width, int height) = 0;
  // Tells the backend the polygon mode changed (GL applies it).
  virtual void PolygonModeChanged(int /*mode*/) {}
};

// Installs the backend that receives every call; the caller keeps it alive. Passing
// nullptr restores a backend that ignores drawing (used before a window exists).
void SetDrawBackend(TDrawBackend* backend);
TDrawBackend& CurrentDrawBackend();
// Puts the drawing state back to what a freshly opened window has, the viewport
// being the whole window.
void ResetDrawState();
const TDrawState& CurrentDrawState();
// The window size; also makes the viewport the whole of it.
void SetDrawTargetSize(int width, int height);

void SetColor(int r, int g, int b);  // each clamped to 0..255
void GetColor(int& r, int& g, int& b);
// Clamped to 0..1. GetAlpha returns it as set; the pixels see the nearest of the 256
// levels k / 255.
void SetAlpha(float alpha);
float GetAlpha();
void SetBlend(int mode);
int GetBlend();
void SetRotation(float degrees);
float GetRotation();
void SetScale(float x, float y);
void SetOrigin(float x, float y);
// Clips all later drawing to the rectangle; a width or height of 0 or less clips
// everything away.
void SetViewport(int x, int y, int width, int height);
void SetPolygonMode(int mode);  // POLYGON_MODE_LINE or POLYGON_MODE_FILL

void Cls();
void DrawRect(float x, float y, float width, float height);
void DrawLine(float x1, float y1, float x2, float y2, bool lastPixel = true);
void DrawOval(float x, float y, float width, float height);
// Filled polygon through xy pairs; in line polygon mode only its outline.
void DrawPoly(const std::vector<float>& xy);
void DrawText(const std::string& text, float x, float y);
// Text is UTF-8, drawn in the built-in font (platform/font.h): ASCII 32..127 is 8 pixels
// wide a character (127 a blank cell), other characters 8 or 16, combining marks and
// control codes 0.
int TextWidth(const std::string& text);
int TextHeight(const std::string& text);
void DrawImage(const std::shared_ptr<TImage>& image, float x, float y, int frame = 0);
void DrawImageRect(const std::shared_ptr<TImage>& image, float x, float y, float width,
                   float height, int frame = 0);
// Draws the source rectangle (sx, sy, sw, sh) onto the local rectangle from
// (-hx * w / sw, -hy * h / sh) to that plus (w, h); the image's own handle is not used.
void DrawSubImageRect(const std::shared_ptr<TImage>& image, float x, float y, float w,
                      float h, float sx, float sy, float sw, float sh, float hx, float hy,
                      int frame = 0);
// A copy of the back buffer as drawn so far: RGBA8, rows top-down, alpha 255.
std::shared_ptr<TPixmap> GrabPixmap(int x, int y, int width, int height);
// Copies the back buffer rectangle at (x, y) of the image's size into the image,
// applying its mask.
void GrabImage(TImage& image, int x, int y, int frame = 0);
