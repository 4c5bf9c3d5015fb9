// What one frame of the program costs on the OpenGL backend, CPU and GPU together.
// Every measured iteration ends with a 1 x 1 grab, which waits for the GPU, so the
// time covers the drawing itself and not just handing it over.
//
// Needs a display: xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_gl_draw
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/image.h"
#include "platform/window.h"

namespace {

void EnsureWindow() {
  static bool opened = false;
  if (opened) return;
  OpenGraphics(1024, 768, 0, 30, 0, -1, -1);
  opened = true;
}

std::shared_ptr<TImage> FittedPicture() {
  auto pixmap = TPixmap::Create(1004, 588, TPixelFormat::RGB8);
  for (int y = 0; y < pixmap->height; ++y) {
    for (int x = 0; x < pixmap->width; ++x) pixmap->WritePixel(x, y, 0xFF000000u | ((x & 255) << 16) | ((y & 255) << 8) | 128);
  }
  return LoadImage(pixmap);
}

void Button(float x, float y, float w, const std::string& caption) {
  SetColor(70, 70, 76);
  DrawRect(x, y, w, 24);
  SetColor(220, 220, 220);
  DrawText(caption, x + (w - static_cast<float>(TextWidth(caption))) / 2, y + 4);
}

// An image tab with a picture loaded, its corner handles, an open dropdown, a toast
// and a modal dialog: more than any real frame draws at once. The caption of the text
// field tells frames apart.
void DrawRepresentativeFrame(const std::shared_ptr<TImage>& picture, int frameNumber = 0) {
  Cls();
  SetBlend(ALPHABLEND);
  SetColor(45, 45, 48);
  DrawRect(0, 20, 1024, 768);
  const char* tabs[] = {"Image A", "Image B", "Blend"};
  for (int i = 0; i < 3; ++i) Button(8.0f + 337.0f * i, 24, 333, tabs[i]);
  SetColor(0, 120, 215);
  DrawRect(8, 46, 333, 2);
  Button(8, 52, 200, "Load Image A");
  SetColor(30, 30, 30);
  DrawRect(212, 52, 804, 24);
  SetColor(220, 220, 220);
  DrawText("/home/user/pictures/board_front_side_photo_" + std::to_string(frameNumber) + ".jpg", 216, 56);
  for (int i = 0; i < 4; ++i) Button(8.0f + 204.0f * i, 80, 200, i % 2 ? "Flip Y" : "Flip X");
  Button(8, 108, 200, "90 deg");

  DrawSubImageRect(picture, 10, 180, 1004, 578, 0, 0, 1004, 588, 0, 0);

  const std::vector<float> corners = {270, 250, 724, 250, 724, 568, 270, 568};
  SetColor(0, 128, 0);
  SetAlpha(0.3f);
  DrawPoly(corners);
  SetAlpha(0.7f);
  SetColor(255, 255, 255);
  SetPolygonMode(POLYGON_MODE_LINE);
  DrawPoly(corners);
  SetPolygonMode(POLYGON_MODE_FILL);
  SetColor(128, 0, 0);
  for (size_t k = 0; k < 4; ++k) DrawOval(corners[2 * k] - 10, corners[2 * k + 1] - 10, 20, 20);
  SetColor(255, 255, 255);
  for (size_t k = 0; k < 4; ++k) DrawText(std::to_string(k), corners[2 * k] - 5, corners[2 * k + 1] - 5);
  SetAlpha(1.0f);

  // Overlays: dropdown list, toast, modal.
  for (int i = 0; i < 2; ++i) Button(8, 132.0f + 24.0f * i, 200, i ? "90 deg" : "0 deg");
  SetColor(40, 40, 40);
  DrawRect(0, 738, 1024, 30);
  SetColor(220, 220, 220);
  DrawText("Loaded /home/user/pictures/board_front_side_photo.jpg", 8, 745);
  SetColor(0, 0, 0);
  SetAlpha(0.5f);
  DrawRect(0, 0, 1024, 768);
  SetAlpha(1.0f);
  SetColor(60, 60, 64);
  DrawRect(312, 300, 400, 140);
  SetColor(220, 220, 220);
  DrawText("Error", 320, 306);
  DrawText("Could not load that image", 320, 340);
  DrawText("Only gif, png, jpg, bmp, tga, webp", 320, 360);
  Button(462, 400, 100, "Ok");
}

void BM_DrawFrame(benchmark::State& state) {
  EnsureWindow();
  auto picture = FittedPicture();
  DrawRepresentativeFrame(picture);  // uploads the picture once, as the program does
  for (auto _ : state) {
    DrawRepresentativeFrame(picture);
    benchmark::DoNotOptimize(GrabPixmap(0, 0, 1, 1));
  }
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond);

// Every frame differs from the one before, so every one is drawn and shown.
void BM_DrawFrameAndFlip(benchmark::State& state) {
  EnsureWindow();
  auto picture = FittedPicture();
  DrawRepresentativeFrame(picture);
  int frameNumber = 0;
  for (auto _ : state) {
    DrawRepresentativeFrame(picture, ++frameNumber);
    Flip(0);
    benchmark::DoNotOptimize(GrabPixmap(0, 0, 1, 1));
  }
}
BENCHMARK(BM_DrawFrameAndFlip)->Unit(benchmark::kMillisecond);

// The same frame again and again, as at rest: only made and compared, never drawn.
void BM_UnchangedFrameAndFlip(benchmark::State& state) {
  EnsureWindow();
  auto picture = FittedPicture();
  DrawRepresentativeFrame(picture);
  Flip(0);
  for (auto _ : state) {
    DrawRepresentativeFrame(picture);
    Flip(0);
  }
}
BENCHMARK(BM_UnchangedFrameAndFlip)->Unit(benchmark::kMicrosecond);

// The canvas copy taken on every mouse release on an image tab.
void BM_GrabCanvas(benchmark::State& state) {
  EnsureWindow();
  auto picture = FittedPicture();
  DrawRepresentativeFrame(picture);
  for (auto _ : state) benchmark::DoNotOptimize(GrabPixmap(10, 180, 1004, 578));
}
BENCHMARK(BM_GrabCanvas)->Unit(benchmark::kMillisecond);

// Uploading a newly made 1004 x 588 picture (a load or a rectified blend) and drawing it.
void BM_UploadPicture(benchmark::State& state) {
  EnsureWindow();
  auto picture = FittedPicture();
  for (auto _ : state) {
    picture->version = NewImageVersion();
    DrawImage(picture, 10, 180);
    benchmark::DoNotOptimize(GrabPixmap(0, 0, 1, 1));
  }
}
BENCHMARK(BM_UploadPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
