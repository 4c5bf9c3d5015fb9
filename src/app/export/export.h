#pragma once
// Exporting the Blend view as a PNG at the full resolution of the pictures: the rectangle
// where both faces coincide, rendered afresh from the full-resolution pictures through
// each slot's corner mapping, mixed (or differenced) as the view shows it, with the marks;
// optionally each rectified face alone beside it. The picture is rendered and written a
// band of rows at a time, so memory stays small even at the size limit.
//
// Everything the export needs is copied into a TExportRequest on the main thread, so the
// writing can run on a thread of its own while the program goes on.
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/view_transform.h"
#include "imaging/mip_pyramid.h"

struct TExportMark {
  double x = 0;  // rectangle frame, pixel-centred
  double y = 0;
  int r = 0;
  int g = 0;
  int b = 0;
};

struct TExportRequest {
  // Each slot's picture and the mapping from the rectangle frame to its pixels, lens included.
  std::array<std::shared_ptr<const TMipPyramid>, 2> pictures;
  std::array<TPictureMapping, 2> rectangleToPicture;
  int rectangleWidth = 0;
  int rectangleHeight = 0;
  float blendAmount = 0;
  bool difference = false;
  int backgroundR = 0, backgroundG = 0, backgroundB = 0;  // what shows where no face does
  std::vector<TExportMark> marks;
  float markAlpha = 1;
  float markRadius = 5;  // in rectangle pixels
  bool writeFaces = false;
};

// The size of the exported picture: the rectangle at the pixel density of the picture
// that shows it in more detail (never below the view's own), scaled down to at most
// kMaxExportPixels.
struct TExportSize {
  int width = 0;
  int height = 0;
};
constexpr int64_t kMaxExportPixels = 64LL * 1000 * 1000;
TExportSize ExportSize(const TExportRequest& request);

// The files of an export to `path`: the view, then with writeFaces "-A" and "-B" before
// the extension for the faces.
std::vector<std::string> ExportPaths(const std::string& path, bool writeFaces);

// Writes the export (every file atomically). `rowsDone` counts the rows written so far
// across all files; `cancel` stops it between bands. False with a reason in `error`
// when a file could not be written or the export was cancelled.
bool WriteExport(const TExportRequest& request, const std::string& path, std::atomic<int>& rowsDone,
                 const std::atomic<bool>& cancel, std::string& error);
// The total of rowsDone once the export is complete.
int ExportRowCount(const TExportRequest& request);
