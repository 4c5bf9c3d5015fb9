/*
 * Keeps one drawing state for the program and turns each shape, text or image function into a
 * TDrawCall that takes a copy of it to the current backend. Setters act on later calls only; the
 * polygon mode is also passed to the backend at once. The target size starts at zero, so
 * SetDrawTargetSize has to run before ResetDrawState can give a viewport with any area. Image
 * handles are converted here, so backends receive them in the units of the drawn rectangle.
 */
#include "platform/draw.h"

#include <algorithm>

#include "platform/font.h"

namespace {

// Accepts and forgets every call: drawing before a window exists is harmless.
class TNullBackend : public TDrawBackend {
 public:
  void Draw(const TDrawCall&) override {}
  void Clear() override {}
  // Opaque black is also what a real back buffer holds after Clear.
  std::shared_ptr<TPixmap> Grab(int, int, int width, int height) override {
    return OpaqueBlackPixmap(width, height);
  }
};

TNullBackend nullBackend;
TDrawBackend* backend = &nullBackend;
TDrawState state;
int targetWidth = 0;
int targetHeight = 0;

// The state is copied by value, so a backend may queue the call and draw it after later setters
// have run.
TDrawCall MakeCall(TDrawOp op) {
  TDrawCall call;
  call.op = op;
  call.state = state;
  return call;
}

}  // namespace

// `backend` is never null, which is why the functions below use it without a check.
void SetDrawBackend(TDrawBackend* newBackend) { backend = newBackend ? newBackend : &nullBackend; }
TDrawBackend& CurrentDrawBackend() { return *backend; }
void ResetDrawState() {
  state = TDrawState{};
  // A default TDrawState has a viewport of no area, which would hide everything, so the remembered
  // target size is put back.
  state.viewport = {0, 0, targetWidth, targetHeight};
}
const TDrawState& CurrentDrawState() { return state; }

void SetDrawTargetSize(int width, int height) {
  targetWidth = width;
  targetHeight = height;
  // Only the viewport follows the new size; colour, blend, scale and the rest keep their values.
  state.viewport = {0, 0, width, height};
}

void SetColor(int r, int g, int b) {
  state.r = std::clamp(r, 0, 255);
  state.g = std::clamp(g, 0, 255);
  state.b = std::clamp(b, 0, 255);
}

void GetColor(int& r, int& g, int& b) {
  r = state.r;
  g = state.g;
  b = state.b;
}

void SetAlpha(float alpha) {
  // NaN compares false both ways; treat it as fully transparent rather than pass it on.
  state.alpha = alpha >= 0.0f ? std::min(alpha, 1.0f) : 0.0f;
}
float GetAlpha() { return state.alpha; }
void SetBlend(int mode) { state.blend = mode; }
int GetBlend() { return state.blend; }
void SetRotation(float degrees) { state.rotation = degrees; }
float GetRotation() { return state.rotation; }

void SetScale(float x, float y) {
  state.scaleX = x;
  state.scaleY = y;
}

void SetOrigin(float x, float y) {
  state.originX = x;
  state.originY = y;
}

void SetViewport(int x, int y, int width, int height) { state.viewport = {x, y, width, height}; }

void SetPolygonMode(int mode) {
  state.polygonMode = mode;
  backend->PolygonModeChanged(mode);
}

void Cls() { backend->Clear(); }

void DrawRect(float x, float y, float width, float height) {
  TDrawCall call = MakeCall(TDrawOp::Rect);
  call.x = x;
  call.y = y;
  call.w = width;
  call.h = height;
  backend->Draw(call);
}

void DrawLine(float x1, float y1, float x2, float y2, bool lastPixel) {
  TDrawCall call = MakeCall(TDrawOp::Line);
  call.x = x1;
  call.y = y1;
  call.x2 = x2;
  call.y2 = y2;
  call.lastPixel = lastPixel;
  backend->Draw(call);
}

void DrawOval(float x, float y, float width, float height) {
  TDrawCall call = MakeCall(TDrawOp::Oval);
  call.x = x;
  call.y = y;
  call.w = width;
  call.h = height;
  backend->Draw(call);
}

void DrawPoly(const std::vector<float>& xy) {
  TDrawCall call = MakeCall(TDrawOp::Poly);
  call.points = xy;
  backend->Draw(call);
}

void DrawText(const std::string& text, float x, float y) {
  TDrawCall call = MakeCall(TDrawOp::Text);
  call.text = text;
  call.x = x;
  call.y = y;
  // The size is measured here, so a backend gets the text's box without measuring it again.
  call.w = static_cast<float>(TextWidth(text));
  call.h = static_cast<float>(TextHeight(text));
  backend->Draw(call);
}

int TextWidth(const std::string& text) {
  int width = 0;
  // NextCodePoint moves `at` by at least one byte even on malformed text, so the loop needs no
  // step of its own and ends. Code points without a glyph add nothing.
  for (size_t at = 0; at < text.size();) {
    if (const TGlyph* glyph = GlyphOf(NextCodePoint(text, at))) width += glyph->advance;
  }
  return width;
}

int TextHeight(const std::string&) { return 16; }

void DrawImage(const std::shared_ptr<TImage>& image, float x, float y, int frame) {
  if (!image) return;
  TDrawCall call = MakeCall(TDrawOp::Image);
  call.image = image;
  call.x = x;
  call.y = y;
  call.w = static_cast<float>(image->width);
  call.h = static_cast<float>(image->height);
  // The image is drawn at its own size here, so its handle needs no conversion.
  call.hx = image->handleX;
  call.hy = image->handleY;
  call.frame = frame;
  backend->Draw(call);
}

void DrawImageRect(const std::shared_ptr<TImage>& image, float x, float y, float width,
                   float height, int frame) {
  if (!image) return;
  TDrawCall call = MakeCall(TDrawOp::ImageRect);
  call.image = image;
  call.x = x;
  call.y = y;
  call.w = width;
  call.h = height;
  // The handle is given in image pixels; stretched with the image.
  call.hx = image->width > 0 ? image->handleX * width / image->width : 0.0f;
  // A handle 8 pixels down an image 16 high, drawn 64 high, becomes 8 * 64 / 16 = 32. An image
  // without height gets 0 instead of a division by zero.
  call.hy = image->height > 0 ? image->handleY * height / image->height : 0.0f;
  call.frame = frame;
  backend->Draw(call);
}

void DrawSubImageRect(const std::shared_ptr<TImage>& image, float x, float y, float w, float h,
                      float sx, float sy, float sw, float sh, float hx, float hy, int frame) {
  if (!image) return;
  TDrawCall call = MakeCall(TDrawOp::SubImageRect);
  call.image = image;
  call.x = x;
  call.y = y;
  call.w = w;
  call.h = h;
  call.sx = sx;
  call.sy = sy;
  call.sw = sw;
  call.sh = sh;
  // Stored in local (destination) units, like every other handle in a TDrawCall.
  call.hx = sw != 0.0f ? hx * w / sw : 0.0f;
  // With hy 10, h 100 and sh 50 the handle lands at 20; an empty source side gives 0.
  call.hy = sh != 0.0f ? hy * h / sh : 0.0f;
  call.frame = frame;
  backend->Draw(call);
}

std::shared_ptr<TPixmap> GrabPixmap(int x, int y, int width, int height) {
  // Reading goes through the same backend as drawing, so one that holds calls back can send them
  // before it copies.
  return backend->Grab(x, y, width, height);
}

void GrabImage(TImage& image, int x, int y, int) {
  auto grabbed = backend->Grab(x, y, image.width, image.height);
  // The back buffer's alpha says nothing about the picture: the mask decides.
  auto opaque = TPixmap::Create(grabbed->width, grabbed->height, TPixelFormat::RGB8);
  // Copied pixel by pixel because the formats differ: the grab is RGBA8 and the copy RGB8, which
  // drops the alpha.
  for (int row = 0; row < grabbed->height; ++row) {
    for (int col = 0; col < grabbed->width; ++col) opaque->WritePixel(col, row, grabbed->ReadPixel(col, row));
  }
  SetImagePixels(image, *opaque);
}
