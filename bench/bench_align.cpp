// "Align" on the sample pair of two 12-megapixel photos and on two 134-megapixel scans:
// from the press to the handles placed (finding the holes in both pictures, matching,
// refining, placing), beside the bare decode of one of the photos as the yardstick, and
// the peak memory during the alignment as a multiple of the two loaded pictures' (peak
// resident memory, VmHWM, reset before it starts).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "align/align.h"
#include "align/board_outline.h"
#include "align/hole_finder.h"
#include "align/lens_fit.h"
#include "app/alignment/align_placement.h"
#include "imaging/pixmap_loader.h"
#include "sample_board.h"

namespace {

const std::string kFolder = "/tmp/tessarine_bench_align";
const std::string kLensFolder = "/tmp/tessarine_bench_align_lens";
const std::string kScanFolder = "/tmp/tessarine_bench_align_scan";

struct TPair {
  std::shared_ptr<TPixmap> top, bottom;
};

TPair MakePair(const std::string& folder, const TSampleOptions& options) {
  if (!std::filesystem::exists(folder + "/board-bottom.jpg")) {
    std::string error;
    if (!WriteSamplePair(MakeSamplePair(options), options, folder, error)) throw std::runtime_error(error);
  }
  return TPair{LoadPixmap(folder + "/board-top.jpg"), LoadPixmap(folder + "/board-bottom.jpg")};
}

const TPair& Pair() {
  static const TPair pair = MakePair(kFolder, TSampleOptions{});
  return pair;
}

// A scan laid in the middle of the scanner's whole glass: 13400 x 10000 pixels, the lid
// round it.
std::shared_ptr<TPixmap> OnTheGlass(const TPixmap& scan) {
  constexpr int kWidth = 13400, kHeight = 10000;
  auto glass = TPixmap::Create(kWidth, kHeight, scan.format);
  const int bytes = BytesPerPixel(scan.format);
  const uint8_t lid[4] = {236, 236, 232, 255};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) std::memcpy(glass->Row(y) + size_t(x) * bytes, lid, size_t(bytes));
  }
  const int left = (kWidth - scan.width) / 2, top = (kHeight - scan.height) / 2;
  for (int y = 0; y < scan.height; ++y) {
    std::memcpy(glass->Row(top + y) + size_t(left) * bytes, scan.Row(y), size_t(scan.width) * bytes);
  }
  return glass;
}

// Both faces of the sample board scanned at 2400 dpi, on the glass: two 134-megapixel
// pictures.
const TPair& ScanPair() {
  static const TPair pair = [] {
    TSampleOptions options;
    options.scanDotsPerInch = 2400;
    if (!std::filesystem::exists(kScanFolder + "/board-bottom.tif")) {
      std::string error;
      if (!WriteSamplePair(MakeSamplePair(options), options, kScanFolder, error)) throw std::runtime_error(error);
    }
    return TPair{OnTheGlass(*LoadPixmap(kScanFolder + "/board-top.tif")),
                 OnTheGlass(*LoadPixmap(kScanFolder + "/board-bottom.tif"))};
  }();
  return pair;
}

// The same board photographed through a barrel and a pincushion lens.
const TPair& LensPair() {
  static const TPair pair = [] {
    TSampleOptions options;
    options.lensK1 = {-0.04, 0.03};
    return MakePair(kLensFolder, options);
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

TAlignResult AlignAndPlace(const TPair& pair) {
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

// The press to the handles placed, on a pair (0: two 12-megapixel photos, 1: two
// 134-megapixel scans); the peak memory during the first alignment as a multiple of the
// two pictures' own.
void AlignPair(benchmark::State& state) {
  const TPair& pair = state.range(0) ? ScanPair() : Pair();
  // The peak is reset to what is resident now: the pictures and the program.
  const long before = StatusKib("VmRSS");
  std::ofstream("/proc/self/clear_refs") << "5";
  const TAlignResult first = AlignAndPlace(pair);
  const long peak = StatusKib("VmHWM");
  if (!first.aligned) state.SkipWithError(first.reason.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(AlignAndPlace(pair));
  const double picturesKib = double(pair.top->capacity() + pair.bottom->capacity()) / 1024;
  state.counters["megapixels"] = double(pair.top->width) * pair.top->height / 1e6;
  state.counters["sharedHoles"] = double(first.holes.size());
  state.counters["peakMBAbovePictures"] = double(peak - before) / 1024;
  state.counters["peakPerPictures"] = (picturesKib + double(peak - before)) / picturesKib;
}
BENCHMARK(AlignPair)->ArgName("scans")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// What the lens fit learns of a photo as Align surveys it: its size and the board's
// straight sides.
TLensPhoto LensPhotoOf(const TPixmap& pixmap) {
  const TAlignPicture picture = PictureOf(pixmap);
  const cv::Mat rgb(picture.height, picture.width, picture.channels == 4 ? CV_8UC4 : CV_8UC3,
                    const_cast<uint8_t*>(picture.pixels), size_t(picture.pitch));
  TLensPhoto photo{pixmap.width, pixmap.height, {}};
  const std::optional<TBoardOutline> outline = FindBoardOutline(rgb, FindHoles(rgb)).outline;
  if (!outline) return photo;
  for (const std::vector<cv::Point2d>& side : outline->straightSides) {
    std::vector<TLensPoint>& points = photo.straightSides.emplace_back();
    for (const cv::Point2d& p : side) points.push_back({p.x, p.y});
  }
  return photo;
}

// What measuring the lenses adds to an alignment of two 12-megapixel photos: the fit and
// its trials on held-out holes (with and without the board's straight sides), from the
// shared holes the alignment found. Without a lens the trials find none pays; with one
// it fits both photos' terms.
void LensFit(benchmark::State& state) {
  const TPair& pair = state.range(0) ? LensPair() : Pair();
  TAlignResult found = Align(PictureOf(*pair.top), PictureOf(*pair.bottom), std::nullopt);
  if (!found.aligned) state.SkipWithError(found.reason.c_str());
  // Back to the projective mapping alone, as the fit receives it.
  found.lensA = found.lensB = TLens();
  const TLensPhoto top = LensPhotoOf(*pair.top), bottom = LensPhotoOf(*pair.bottom);
  TAlignResult corrected;
  TLensChoice choice;
  for (auto _ : state) {
    corrected = found;
    choice = CorrectLens(corrected, top, bottom);
  }
  state.counters["sidesA"] = double(top.straightSides.size());
  state.counters["sidesB"] = double(bottom.straightSides.size());
  state.counters["sidesUsed"] = choice.sides;
  state.counters["sharedHoles"] = double(found.holes.size());
  state.counters["k1A"] = corrected.lensA.Terms().k1;
  state.counters["k1B"] = corrected.lensB.Terms().k1;
}
BENCHMARK(LensFit)->ArgName("lens")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The yardstick: decoding one of the two photos.
void DecodeOnePhoto(benchmark::State& state) {
  Pair();
  for (auto _ : state) benchmark::DoNotOptimize(LoadPixmap(kFolder + "/board-top.jpg"));
}
BENCHMARK(DecodeOnePhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
