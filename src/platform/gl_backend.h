#pragma once
// The drawing backend on OpenGL 3.3 core. One shader draws everything: coloured
// triangles, optionally textured (the font atlas or an image). Vertices collect in one
// batch that goes to the GPU only when the texture, blend mode or clip rectangle
// changes, and before a clear, a grab or showing the frame.
//
// Shapes are rasterised to match what a pixel-exact 2D layer promises: rectangles at
// integer positions fill exactly their pixels, lines are 1-pixel runs (optionally
// with their last pixel), ovals are built from pixel spans of the true ellipse, and
// in line polygon mode a polygon (or rectangle) becomes its 1-pixel closed outline
// rather than the outline of every triangle it is made of.
//
// GL headers stay inside gl_backend.cpp; this header only names the class.
#include <memory>

#include "platform/draw.h"

class TGlBackend : public TDrawBackend {
 public:
  // Needs the window's GL context to be current. Throws RuntimeError when GL cannot
  // be set up (no GL 3.3, shader failure).
  TGlBackend(int width, int height);
  ~TGlBackend() override;
  TGlBackend(const TGlBackend&) = delete;
  TGlBackend& operator=(const TGlBackend&) = delete;

  void Draw(const TDrawCall& call) override;
  void Clear() override;
  // Parts of the rectangle outside the window read as opaque black.
  std::shared_ptr<TPixmap> Grab(int x, int y, int width, int height) override;
  // Sends the pending batch to GL; the window calls it before swapping buffers.
  void Flush();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};
