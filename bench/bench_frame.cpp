// CPU time to build one frame of the user interface (RunFrame on the recording
// backend, so no GPU time is included), on an image tab and on the Blend tab.
#include <benchmark/benchmark.h>

#include "app/app_state.h"
#include "app/run_frame.h"
#include "platform/draw.h"
#include "platform/recording_backend.h"
#include "quiet_stdout.h"

namespace {

void PrepareApp(TRecordingBackend& recorder) {
  SetDrawBackend(&recorder);
  SetDrawTargetSize(1024, 768);
  InitApplicationState();
  for (int s = 0; s < kSlotCount; ++s) {
    app.pixmaps[s] = TPixmap::Create(1004, 588, TPixelFormat::RGB8);
    app.images[s] = LoadImage(app.pixmaps[s], FILTEREDIMAGE);
    app.canvasGrabs[s] = TPixmap::Create(1004, 578, TPixelFormat::RGBA8);
  }
  app.mouseX = 500;
  app.mouseY = 400;
}

void BM_RunFrameImageTab(benchmark::State& state) {
  TRecordingBackend recorder;
  PrepareApp(recorder);
  for (auto _ : state) {
    recorder.calls.clear();
    RunFrame();
  }
  state.counters["draw_calls"] = static_cast<double>(recorder.calls.size());
  SetDrawBackend(nullptr);
}
BENCHMARK(BM_RunFrameImageTab)->Unit(benchmark::kMicrosecond);

void BM_RunFrameBlendTab(benchmark::State& state) {
  TRecordingBackend recorder;
  PrepareApp(recorder);
  TQuietStdout quiet;
  app.activeTab = kBlendTab;
  RunFrame();  // the visit's first frame rectifies; the rest only draw
  for (int i = 0; i < 50; ++i) app.marks.push_back(std::make_shared<tDrawMark>(100 + i * 10, 300, app.markColors[i % 7]));
  for (auto _ : state) {
    recorder.calls.clear();
    RunFrame();
  }
  state.counters["draw_calls"] = static_cast<double>(recorder.calls.size());
  SetDrawBackend(nullptr);
}
BENCHMARK(BM_RunFrameBlendTab)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
