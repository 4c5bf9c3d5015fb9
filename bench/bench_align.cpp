// "Align" on the sample pair of two 12-megapixel photos: from the press to the handles
// placed (finding the holes in both photos, matching, refining, placing), beside the
// bare decode of one of the photos as the yardstick, and the memory the alignment takes
// above the two loaded pictures (peak resident memory, VmHWM, reset before it starts).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "align/align.h"
#include "app/alignment/align_placement.h"
#include "imaging/pixmap_loader.h"
#include "sample_board.h"

namespace {

const std::string kFolder = "/tmp/tessarine_bench_align";

struct TPair {
  std::shared_ptr<TPixmap> top, bottom;
};

const TPair& Pair() {
  static const TPair pair = [] {
    if (!std::filesystem::exists(kFolder + "/board-bottom.jpg")) {
      const TSampleOptions options;
      std::string error;
      if (!WriteSamplePair(MakeSamplePair(options), options, kFolder, error)) throw std::runtime_error(error);
    }
    return TPair{LoadPixmap(kFolder + "/board-top.jpg"), LoadPixmap(kFolder + "/board-bottom.jpg")};
  }();
  return pair;
}

TAlignPicture PictureOf(const TPixmap& pixmap) {
  return {pixmap.pixels.data(), pixmap.width, pixmap.height, pixmap.pitch, BytesPerPixel(pixmap.format)};
}

// KiB of this process's resident memory ("VmRSS") or its peak ("VmHWM").
long StatusKib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

TAlignResult AlignAndPlace() {
  const TPair& pair = Pair();
  TAlignResult result = Align(PictureOf(*pair.top), PictureOf(*pair.bottom), std::nullopt);
  std::optional<std::array<TVec2, 4>> board;
  if (result.boardInA) {
    board.emplace();
    for (int k = 0; k < 4; ++k) (*board)[k] = {(*result.boardInA)[k].x, (*result.boardInA)[k].y};
  }
  const TSlotGeometry a{{}, pair.top->width, pair.top->height, {}};
  const TSlotGeometry b{{}, pair.bottom->width, pair.bottom->height, {}};
  benchmark::DoNotOptimize(PlaceAlignment(result.bToA, board, a, b, 1004, 578));
  return result;
}

void AlignSamplePair(benchmark::State& state) {
  Pair();
  // The memory above the loaded pictures: the peak is reset to what is resident now.
  const long before = StatusKib("VmRSS");
  std::ofstream("/proc/self/clear_refs") << "5";
  const TAlignResult first = AlignAndPlace();
  const long peak = StatusKib("VmHWM");
  if (!first.aligned) state.SkipWithError(first.reason.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(AlignAndPlace());
  state.counters["sharedHoles"] = double(first.holes.size());
  state.counters["peakMBAbovePictures"] = double(peak - before) / 1024;
}
BENCHMARK(AlignSamplePair)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The yardstick: decoding one of the two photos.
void DecodeOnePhoto(benchmark::State& state) {
  Pair();
  for (auto _ : state) benchmark::DoNotOptimize(LoadPixmap(kFolder + "/board-top.jpg"));
}
BENCHMARK(DecodeOnePhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
