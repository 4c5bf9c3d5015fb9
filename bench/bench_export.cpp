// Exporting the Blend view of the sample pair of two 12-megapixel photos, from the press
// (the request copied from the program's state) to the PNG in place: with the handles on
// the canvas's corners (a 4565 x 2628 picture) and with the default handles, and, as the
// worst case for compression, two pictures of noise with the handles on the corners.
// The file's size is reported beside the time, and the processor time of all threads per
// export (on a machine shared with other work, the time a free machine would take is
// about that over the number of cores).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "app/app_state.h"
#include "app/export/export_job.h"
#include "app/images/corners.h"
#include "app/images/image_slots.h"
#include "imaging/mip_pyramid.h"
#include "quiet_stdout.h"
#include "sample_board.h"

namespace {

const std::string kFolder = "/tmp/tessarine_bench_export";

// Seconds of processor time this process has used, all threads together.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The program's state with the sample pair loaded, made once per run.
void LoadSamplePair() {
  static const bool loaded = [] {
    if (!std::filesystem::exists(kFolder + "/board-bottom.jpg")) {
      const TSampleOptions options;
      std::string error;
      if (!WriteSamplePair(MakeSamplePair(options), options, kFolder, error)) throw std::runtime_error(error);
    }
    TQuietStdout quiet;
    InitApplicationState();
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const std::string picture = kFolder + (slot == 0 ? "/board-top.jpg" : "/board-bottom.jpg");
      if (!LoadSlotPicture(slot, picture)) throw std::runtime_error("could not load " + picture);
    }
    return true;
  }();
  (void)loaded;
}

std::shared_ptr<TMipPyramid> NoisyPicture(unsigned seed) {
  auto picture = TPixmap::Create(4000, 3000, TPixelFormat::RGB8);
  std::mt19937 random(seed);
  for (auto& byte : picture->pixels) byte = static_cast<uint8_t>(random());
  return BuildMipPyramid(picture);
}

// Arguments: the handles on the canvas's corners (1) or the default ones (0); the
// sample pair (0) or noise (1).
void BM_Export(benchmark::State& state) {
  LoadSamplePair();
  const auto photos = app.fullPictures;
  if (state.range(1)) app.fullPictures = {NoisyPicture(1), NoisyPicture(2)};
  const float right = static_cast<float>(kCanvasX + CanvasWidth()), bottom = static_cast<float>(kCanvasY + CanvasHeight());
  const std::array<float, 8> spread{float{kCanvasX}, float{kCanvasY}, right, float{kCanvasY}, right, bottom,
                                    float{kCanvasX}, bottom};
  app.corners = {state.range(0) ? spread : DefaultCorners(), state.range(0) ? spread : DefaultCorners()};
  app.blendAmount = 0.5f;
  const std::string path = kFolder + "/blend.png";
  std::atomic<int> rowsDone{0};
  const std::atomic<bool> cancel{false};
  std::string error;
  const double cpuBefore = ProcessCpuSeconds();
  for (auto _ : state) {
    if (!WriteExport(CurrentExportRequest(false), path, rowsDone, cancel, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["all_threads_cpu_ms"] =
      (ProcessCpuSeconds() - cpuBefore) * 1000 / static_cast<double>(state.iterations());
  const TExportSize size = ExportSize(CurrentExportRequest(false));
  state.counters["width"] = size.width;
  state.counters["height"] = size.height;
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  app.fullPictures = photos;
}
BENCHMARK(BM_Export)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
