// Rectifying both slots against the physical floor: a memcpy of the same bytes; and one
// zoom or pan step of the detail view, both faces rendered afresh from 12-megapixel
// pictures, to set beside MakeBlend in the same run (its budget is a third of a frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <random>

#include "app/app_state.h"
#include "app/blend_view/blend.h"
#include "app/blend_view/detail_view.h"
#include "platform/draw.h"
#include "platform/recording_backend.h"
#include "quiet_stdout.h"

namespace {

constexpr std::array<float, 8> kCorners[2] = {{270, 250, 724, 250, 724, 568, 270, 568},
                                              {40, 200, 990, 230, 960, 740, 25, 700}};

std::shared_ptr<TPixmap> NoisyGrab() {
  auto grab = TPixmap::Create(1004, 578, TPixelFormat::RGBA8);
  std::mt19937 random(3);
  for (auto& byte : grab->pixels) byte = static_cast<uint8_t>(random());
  return grab;
}

struct TFixture {
  std::shared_ptr<TPixmap> grabs[2] = {NoisyGrab(), NoisyGrab()};
  std::shared_ptr<TPixmap> out[2] = {grabs[0]->Copy(), grabs[1]->Copy()};
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

void BM_MemcpyBothSlots(benchmark::State& state) {
  TFixture& f = Fixture();
  for (auto _ : state) {
    for (int s = 0; s < 2; ++s) {
      std::memcpy(f.out[s]->pixels.data(), f.grabs[s]->pixels.data(), f.grabs[s]->pixels.size());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(f.grabs[0]->pixels.size()));
}
BENCHMARK(BM_MemcpyBothSlots)->Unit(benchmark::kMicrosecond);

// Argument: the row kernel (0 the fastest this processor runs, 1 AVX-512, 2 AVX2, 3 one
// pixel at a time).
void BM_RectifyBothSlots(benchmark::State& state) {
  const auto kernel = static_cast<TRectifyKernel>(state.range(0));
  if (!RectifyKernelRuns(kernel)) {
    state.SkipWithError("this processor does not run the kernel");
    return;
  }
  TFixture& f = Fixture();
  for (auto _ : state) {
    for (int s = 0; s < 2; ++s) {
      Rectify(*f.grabs[s], kCorners[s], *f.out[s], kernel);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(f.grabs[0]->pixels.size()));
}
BENCHMARK(BM_RectifyBothSlots)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Seconds per memcpy of both slots' bytes, the mean over `copies` copies.
double MemcpySeconds(TFixture& f, int copies) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < copies; ++i) {
    for (int s = 0; s < 2; ++s) {
      std::memcpy(f.out[s]->pixels.data(), f.grabs[s]->pixels.data(), f.grabs[s]->pixels.size());
      benchmark::ClobberMemory();
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / copies;
}

// The whole MakeBlend as the Blend tab runs it: rectify both, make both images.
// Argument: the number of threads. "x_memcpy" is its time over a memcpy of the same
// bytes, measured in the same run just before and after it, so that a busy machine
// slows both alike.
void BM_MakeBlend(benchmark::State& state) {
  TRecordingBackend recorder;
  SetDrawBackend(&recorder);
  TFixture& f = Fixture();
  app.canvasGrabs = {f.grabs[0], f.grabs[1]};
  app.corners = {kCorners[0], kCorners[1]};
  const int threads = static_cast<int>(state.range(0));
  TQuietStdout quiet;
  MakeBlend(threads);  // the warped storage, made once per run as in the program
  const double copyBefore = MemcpySeconds(f, 500);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) MakeBlend(threads);
  const double blend = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                       static_cast<double>(state.iterations());
  const double copy = (copyBefore + MemcpySeconds(f, 500)) / 2;
  state.counters["x_memcpy"] = blend / copy;
  SetDrawBackend(nullptr);
}
BENCHMARK(BM_MakeBlend)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A 12-megapixel photo (4000 x 3000) or a 134-megapixel scan (14173 x 9449, 150 x 100
// mm at 2400 dpi), made once per size and seed: building the big ones takes seconds.
std::shared_ptr<TMipPyramid> NoisyPicture(int megapixels, unsigned seed) {
  static std::map<std::pair<int, unsigned>, std::shared_ptr<TMipPyramid>> made;
  auto& picture = made[{megapixels, seed}];
  if (!picture) {
    const bool scan = megapixels > 12;
    auto pixels = TPixmap::Create(scan ? 14173 : 4000, scan ? 9449 : 3000, TPixelFormat::RGB8);
    std::mt19937 random(seed);
    // Random words, spread over the bytes: as noisy as random bytes and four times cheaper.
    for (size_t i = 0; i + 4 <= pixels->pixels.size(); i += 4) {
      const uint32_t word = random();
      std::memcpy(pixels->pixels.data() + i, &word, 4);
    }
    picture = BuildMipPyramid(pixels);
  }
  return picture;
}

// Arguments: the zoom step (0 is 1x, 4 is 2x, 8 is 4x, 16 is 16x; the steps between
// blend two levels), the perspective option (at 1x only the perspective view is rendered
// from the pictures), the pictures' megapixels (12 or 134) and whether each picture has a
// lens (k1 -0.05 and +0.04, which bends every span of the rendering).
// Each iteration moves the view by one pixel so that both faces are rendered again.
void BM_DetailViewStep(benchmark::State& state) {
  TRecordingBackend recorder;
  SetDrawBackend(&recorder);
  app = TAppState();
  const int megapixels = static_cast<int>(state.range(2));
  app.fullPictures = {NoisyPicture(megapixels, 1), NoisyPicture(megapixels, 2)};
  app.corners = {kCorners[0], kCorners[1]};
  app.perspective = static_cast<int>(state.range(1));
  if (state.range(3) != 0) app.lensTerms = {TLensTerms{-0.05, 0}, TLensTerms{0.04, 0}};
  app.blendView.ZoomAbout({500, 300}, static_cast<int>(state.range(0)), 1004, 578);
  double direction = 1;
  for (auto _ : state) {
    if (app.blendView.zoomStep > 0) {
      const TVec2 before = app.blendView.topLeft;
      app.blendView.PanBy(direction, 0, 1004, 578);
      if (app.blendView.topLeft.x == before.x) direction = -direction;
    } else {
      InvalidateDetailView();
    }
    UpdateDetailView();
  }
  SetDrawBackend(nullptr);
  app = TAppState();
}
BENCHMARK(BM_DetailViewStep)
    ->ArgNames({"zoomStep", "perspective", "megapixels", "lens"})
    ->Args({0, 1, 12, 0})
    ->Args({1, 1, 12, 0})
    ->Args({8, 0, 12, 0})
    ->Args({8, 1, 12, 0})
    ->Args({16, 0, 12, 0})
    ->Args({16, 1, 12, 0})
    ->Args({0, 1, 134, 0})
    ->Args({1, 0, 134, 0})
    ->Args({1, 1, 134, 0})
    ->Args({2, 1, 134, 0})
    ->Args({3, 1, 134, 0})
    ->Args({8, 1, 134, 0})
    ->Args({16, 1, 134, 0})
    ->Args({0, 1, 12, 1})
    ->Args({0, 1, 134, 1})
    ->Args({1, 1, 134, 1})
    ->Args({2, 1, 134, 1})
    ->Args({3, 1, 134, 1})
    ->Args({8, 1, 134, 1})
    ->Args({16, 1, 134, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
