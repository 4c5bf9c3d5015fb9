// Loading a 12-megapixel photo as a slot keeps it, per format (JPEG, PNG, WebP and an
// uncompressed BMP for the readers without rows in order): the whole load (full
// picture, its halved levels and the fitted 1004 x 588 pixmap), its decode, pyramid and
// fit parts, and, for the JPEG, the bare full-size libjpeg-turbo decode of the same file
// as the yardstick. A repeated load into the same slot reuses the previous picture's
// storage, as the program does; the first load of a slot pays for fresh pages
// (FirstLoad). Both loads are meant to stay within 1.25 times the bare decode: pixel
// storage comes in huge pages and the halved levels are built on the other core while
// the rows arrive.
//
// A 134-megapixel scan (uncompressed TIFF) is loaded too (ScanLoad): its time, and in a
// fresh process (`bench_load --scan-memory`) the resident memory two such scans take once
// loaded, and how far each load's peak went beyond what its picture keeps (full
// resolution, halved levels, fitted pixmap) and the file's bytes: at most 64 MB is meant.
//
// Peak memory is measured separately: `bench_load --peak-memory FORMAT` loads the file
// into both slots in a fresh process and prints how far VmHWM (peak resident memory)
// rose above the process's level before the loads; the benchmark run starts one such
// process per format and reports the figure as a counter.
#include <benchmark/benchmark.h>
#include <png.h>
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <jpeglib.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "imaging/decoders.h"
#include "imaging/pixmap_loader.h"

namespace {

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr int kFitWidth = 1004;
constexpr int kFitHeight = 588;

using TBytes = std::vector<uint8_t>;

std::string PhotoPath(const std::string& format) { return "/tmp/tessarine_bench_photo." + format; }

// Smooth gradients and shapes with sensor-like noise, so the encoders reach realistic
// sizes (a few MB of JPEG, tens of MB of PNG).
TBytes PhotoLikeRgb() {
  std::mt19937 random(5);
  std::normal_distribution<float> grain(0.0f, 5.0f);
  TBytes rgb(static_cast<size_t>(kPhotoWidth) * kPhotoHeight * 3);
  size_t i = 0;
  for (int y = 0; y < kPhotoHeight; ++y) {
    for (int x = 0; x < kPhotoWidth; ++x) {
      const float u = static_cast<float>(x) / kPhotoWidth;
      const float v = static_cast<float>(y) / kPhotoHeight;
      const bool board = ((x / 250) + (y / 250)) % 2 == 0;
      const float base[3] = {50 + 150 * u, board ? 180.0f : 70 + 90 * v, 60 + 100 * u * v};
      for (const float channel : base) rgb[i++] = static_cast<uint8_t>(std::clamp(channel + grain(random), 0.0f, 255.0f));
    }
  }
  return rgb;
}

void WriteJpeg(const TBytes& rgb, const std::string& path) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  FILE* file = std::fopen(path.c_str(), "wb");
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = kPhotoWidth;
  cinfo.image_height = kPhotoHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    auto row = const_cast<JSAMPROW>(rgb.data() + static_cast<size_t>(cinfo.next_scanline) * kPhotoWidth * 3);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(file);
}

void WritePng(const TBytes& rgb, const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kPhotoWidth;
  image.height = kPhotoHeight;
  image.format = PNG_FORMAT_RGB;
  png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
}

void WriteWebp(const TBytes& rgb, const std::string& path) {
  uint8_t* encoded = nullptr;
  const size_t size = WebPEncodeRGB(rgb.data(), kPhotoWidth, kPhotoHeight, kPhotoWidth * 3, 85, &encoded);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(encoded), static_cast<std::streamsize>(size));
  WebPFree(encoded);
}

// 24-bit, rows bottom-up and padded to four bytes, as image tools write BMP.
void WriteBmp(const TBytes& rgb, const std::string& path) {
  const uint32_t rowBytes = (kPhotoWidth * 3 + 3) / 4 * 4, pixelBytes = rowBytes * kPhotoHeight;
  TBytes file(54 + pixelBytes, 0);
  auto put = [&file](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, static_cast<uint32_t>(file.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, kPhotoWidth, 4);
  put(22, kPhotoHeight, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, pixelBytes, 4);
  for (int y = 0; y < kPhotoHeight; ++y) {
    uint8_t* row = &file[54 + static_cast<size_t>(kPhotoHeight - 1 - y) * rowBytes];
    const uint8_t* source = &rgb[static_cast<size_t>(y) * kPhotoWidth * 3];
    for (int x = 0; x < kPhotoWidth; ++x) {
      row[x * 3] = source[x * 3 + 2];
      row[x * 3 + 1] = source[x * 3 + 1];
      row[x * 3 + 2] = source[x * 3];
    }
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

void WritePhotos() {
  const TBytes rgb = PhotoLikeRgb();
  WriteJpeg(rgb, PhotoPath("jpg"));
  WritePng(rgb, PhotoPath("png"));
  WriteWebp(rgb, PhotoPath("webp"));
  WriteBmp(rgb, PhotoPath("bmp"));
}

TBytes ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(file), {});
}

// VmHWM of this process in KiB.
long PeakResidentKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

void BM_FittedLoad(benchmark::State& state, const std::string& format) {
  const std::string path = PhotoPath(format);
  TLoadedPicture picture;
  for (auto _ : state) {
    picture = LoadPicture(path, kFitWidth, kFitHeight, std::move(picture.full));
    benchmark::DoNotOptimize(picture.fitted);
  }
  const std::string command = std::filesystem::read_symlink("/proc/self/exe").string() + " --peak-memory " + format;
  if (FILE* child = popen(command.c_str(), "r")) {
    double megabytes = -1;
    if (std::fscanf(child, "%lf", &megabytes) == 1) state.counters["peak_MB_two_slots"] = megabytes;
    pclose(child);
  }
}

void BM_FirstLoad(benchmark::State& state, const std::string& format) {
  const std::string path = PhotoPath(format);
  for (auto _ : state) benchmark::DoNotOptimize(LoadPicture(path, kFitWidth, kFitHeight));
}

// The decode part of a load, at full size into a buffer reused between loads.
bool DecodeForFit(const std::string& format, const TBytes& bytes, TPixmap& out) {
  if (format == "jpg") return DecodeJpeg(bytes.data(), bytes.size(), out);
  if (format == "png") return DecodePng(bytes.data(), bytes.size(), out);
  if (format == "bmp") return DecodeWithStb(bytes.data(), bytes.size(), out);
  return DecodeWebp(bytes.data(), bytes.size(), out);
}

void BM_DecodeOnly(benchmark::State& state, const std::string& format) {
  const TBytes bytes = ReadFile(PhotoPath(format));
  TPixmap decoded;
  for (auto _ : state) benchmark::DoNotOptimize(DecodeForFit(format, bytes, decoded));
  state.counters["decoded_width"] = decoded.width;
}

std::shared_ptr<TPixmap> Decoded(const std::string& format) {
  auto decoded = std::make_shared<TPixmap>();
  DecodeForFit(format, ReadFile(PhotoPath(format)), *decoded);
  return decoded;
}

void BM_PyramidOnly(benchmark::State& state, const std::string& format) {
  std::shared_ptr<TMipPyramid> pyramid = BuildMipPyramid(Decoded(format));
  for (auto _ : state) {
    auto base = pyramid->levels[0];
    pyramid = BuildMipPyramid(std::move(base), std::move(pyramid));
  }
}

void BM_ResampleOnly(benchmark::State& state, const std::string& format) {
  const auto pyramid = BuildMipPyramid(Decoded(format));
  const TPixmap& covering = LevelCovering(*pyramid, kFitWidth, kFitHeight);
  for (auto _ : state) benchmark::DoNotOptimize(ResizePixmap(covering, kFitWidth, kFitHeight));
}

// libjpeg-turbo decoding the whole file at full size into a reused buffer: the yardstick.
void BM_BareJpegFullDecode(benchmark::State& state) {
  const TBytes bytes = ReadFile(PhotoPath("jpg"));
  TBytes pixels(static_cast<size_t>(kPhotoWidth) * kPhotoHeight * 3);
  for (auto _ : state) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pixels.data() + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width * 3;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.data());
  }
}

int PrintPeakMemory(const std::string& format) {
  const long before = PeakResidentKib();
  const TLoadedPicture slots[2] = {LoadPicture(PhotoPath(format), kFitWidth, kFitHeight),
                                   LoadPicture(PhotoPath(format), kFitWidth, kFitHeight)};
  const long after = PeakResidentKib();
  const bool loaded = slots[0].fitted && slots[1].fitted;
  std::printf("%.1f\n", loaded ? (after - before) / 1024.0 : -1.0);
  return loaded ? 0 : 1;
}

// A 2400 dpi scan of a 150 x 100 mm board, 134 megapixels, as an uncompressed TIFF in
// strips of 16 rows. The pattern is cheap to make: a gradient with hashed grain.
constexpr int kScanWidth = 14173;
constexpr int kScanHeight = 9449;

std::string ScanPath() { return "/tmp/tessarine_bench_scan.tif"; }

void WriteScan() {
  if (std::filesystem::exists(ScanPath())) return;
  const std::string partial = ScanPath() + ".part";
  TIFF* tiff = TIFFOpen(partial.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kScanWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kScanHeight);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
  TBytes row(static_cast<size_t>(kScanWidth) * 3);
  uint32_t grain = 12345;
  for (int y = 0; y < kScanHeight; ++y) {
    for (int x = 0; x < kScanWidth; ++x) {
      grain ^= grain << 13;
      grain ^= grain >> 17;
      grain ^= grain << 5;
      const int noise = static_cast<int>(grain & 15);
      row[3 * x] = static_cast<uint8_t>(40 + x * 150 / kScanWidth + noise);
      row[3 * x + 1] = static_cast<uint8_t>(((x / 400 + y / 400) % 2 ? 170 : 60) + noise);
      row[3 * x + 2] = static_cast<uint8_t>(50 + y * 120 / kScanHeight + noise);
    }
    TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
  }
  TIFFClose(tiff);
  std::filesystem::rename(partial, ScanPath());
}

// Bytes a loaded picture keeps: every level and the fitted pixmap.
size_t KeptBytes(const TLoadedPicture& picture) {
  size_t bytes = picture.fitted->pixels.size();
  for (const auto& level : picture.full->levels) bytes += level->pixels.size();
  return bytes;
}

long StatusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return -1;
}

// Starts VmHWM afresh from the current resident size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Loads the scan into both slots in turn and prints, in MB: the resident memory both
// pictures take in all, and for each load how far its peak went beyond what the loaded
// picture keeps and the file's bytes read for it.
int PrintScanMemory() {
  const long baseline = StatusKib("VmRSS");
  const double fileMb = static_cast<double>(std::filesystem::file_size(ScanPath())) / (1 << 20);
  TLoadedPicture slots[2];
  double beyond[2] = {0, 0};
  for (int s = 0; s < 2; ++s) {
    ResetPeak();
    const long before = StatusKib("VmRSS");
    slots[s] = LoadPicture(ScanPath(), kFitWidth, kFitHeight);
    if (!slots[s].fitted) return 1;
    const double peakMb = (StatusKib("VmHWM") - before) / 1024.0;
    beyond[s] = peakMb - static_cast<double>(KeptBytes(slots[s])) / (1 << 20) - fileMb;
  }
  std::printf("%.1f %.1f %.1f\n", (StatusKib("VmRSS") - baseline) / 1024.0, beyond[0], beyond[1]);
  return 0;
}

void BM_ScanMemory(benchmark::State& state) {
  WriteScan();
  for (auto _ : state) {
    TLoadedPicture picture = LoadPicture(ScanPath(), kFitWidth, kFitHeight);
    benchmark::DoNotOptimize(picture.fitted);
  }
  const std::string command = std::filesystem::read_symlink("/proc/self/exe").string() + " --scan-memory";
  if (FILE* child = popen(command.c_str(), "r")) {
    double total = -1, beyondA = -1, beyondB = -1;
    if (std::fscanf(child, "%lf %lf %lf", &total, &beyondA, &beyondB) == 3) {
      state.counters["two_scans_MB"] = total;
      state.counters["beyond_needs_MB"] = std::max(beyondA, beyondB);
    }
    pclose(child);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0) return PrintPeakMemory(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "--scan-memory") == 0) return PrintScanMemory();
  WritePhotos();
  for (const std::string format : {"jpg", "png", "webp", "bmp"}) {
    benchmark::RegisterBenchmark(("FittedLoad/" + format).c_str(), BM_FittedLoad, format)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("FirstLoad/" + format).c_str(), BM_FirstLoad, format)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("DecodeOnly/" + format).c_str(), BM_DecodeOnly, format)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PyramidOnly/" + format).c_str(), BM_PyramidOnly, format)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ResampleOnly/" + format).c_str(), BM_ResampleOnly, format)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BareJpegFullDecode", BM_BareJpegFullDecode)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ScanLoad/134MP_tiff", BM_ScanMemory)->Unit(benchmark::kMillisecond)->Iterations(2);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
