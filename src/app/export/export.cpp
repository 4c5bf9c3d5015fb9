#include "app/export/export.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "app/blend_view/detail_view.h"
#include "app/blend_view/difference_view.h"
#include "imaging/parallel.h"
#include "imaging/png_encoder.h"
#include "platform/atomic_file.h"
#include "platform/file_io.h"

namespace {

// Pixels rendered and written at a time (whole rows): enough that every core gets
// several pieces of each stage, small enough that even the widest export holds a few
// megabytes.
constexpr int kBandPixels = 512 * 1024;

enum class TExportLayer { View, FaceA, FaceB };

struct TExportGeometry {
  TExportSize size;
  double rectanglePerPixelX = 1;  // rectangle pixels per exported pixel
  double rectanglePerPixelY = 1;
};

TExportGeometry Geometry(const TExportRequest& request) {
  TExportGeometry geometry;
  geometry.size = ExportSize(request);
  geometry.rectanglePerPixelX = double(request.rectangleWidth) / geometry.size.width;
  geometry.rectanglePerPixelY = double(request.rectangleHeight) / geometry.size.height;
  return geometry;
}

// Exported pixel (x, y + firstRow) to picture pixels of slot s.
TPictureMapping BandMapping(const TExportRequest& request, const TExportGeometry& geometry, int s, int firstRow) {
  const double sx = geometry.rectanglePerPixelX, sy = geometry.rectanglePerPixelY;
  return request.rectangleToPicture[s].AfterScaling(sx, 0.5 * sx - 0.5, sy, (firstRow + 0.5) * sy - 0.5);
}

uint8_t Mix(double over, double under, double alpha) {
  return static_cast<uint8_t>(std::lround(over * alpha + under * (1 - alpha)));
}

// The view's mix of one pixel as the Blend tab draws it: B at the mix's opacity over the
// panel, A over that at the rest. Faces are opaque inside their pictures and clear
// outside, so the mixes of those two cases are worked out once into tables, exactly as
// the formula gives them; only the soft edge of a picture takes the formula itself.
class TViewMixer {
 public:
  explicit TViewMixer(const TExportRequest& request)
      : mix_(request.blendAmount), panel_{request.backgroundR, request.backgroundG, request.backgroundB} {
    for (int c = 0; c < 3; ++c) {
      for (int v = 0; v < 256; ++v) opaqueBOverPanel_[c][v] = Mix(v, panel_[c], AlphaB(255));
    }
    opaqueAOver_.resize(256 * 256);
    for (int a = 0; a < 256; ++a) {
      for (int under = 0; under < 256; ++under) opaqueAOver_[a * 256 + under] = Mix(a, under, AlphaA(255));
    }
  }

  void Pixel(const uint8_t* a, const uint8_t* b, uint8_t* out) const {
    const bool aSolidOrClear = a[3] == 255 || a[3] == 0, bSolidOrClear = b[3] == 255 || b[3] == 0;
    if (aSolidOrClear && bSolidOrClear) {
      for (int c = 0; c < 3; ++c) {
        const uint8_t under = b[3] ? opaqueBOverPanel_[c][b[c]] : static_cast<uint8_t>(panel_[c]);
        out[c] = a[3] ? opaqueAOver_[a[c] * 256 + under] : under;
      }
      return;
    }
    const double alphaB = AlphaB(b[3]), alphaA = AlphaA(a[3]);
    for (int c = 0; c < 3; ++c) out[c] = Mix(a[c], Mix(b[c], panel_[c], alphaB), alphaA);
  }

 private:
  double AlphaB(int alpha) const { return mix_ * alpha / 255.0; }
  double AlphaA(int alpha) const { return (1 - mix_) * alpha / 255.0; }

  double mix_;
  int panel_[3];
  uint8_t opaqueBOverPanel_[3][256];
  std::vector<uint8_t> opaqueAOver_;  // [a * 256 + under]
};

// The view as the Blend tab draws it (the mix or the faces' difference), then the marks.
void ComposeView(const TExportRequest& request, const TExportGeometry& geometry, const TViewMixer& mixer,
                 const TPixmap& faceA, const TPixmap& faceB, TPixmap& scratch, int firstRow, TPixmap& out) {
  if (request.difference) AbsoluteDifference(faceA, faceB, scratch);
  ParallelBands(out.height, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const uint8_t* a = faceA.Row(y);
      const uint8_t* b = faceB.Row(y);
      const uint8_t* d = scratch.Row(y);
      uint8_t* o = out.Row(y);
      for (int x = 0; x < out.width; ++x, a += 4, b += 4, d += 4, o += 3) {
        if (request.difference) {
          o[0] = d[0], o[1] = d[1], o[2] = d[2];
        } else {
          mixer.Pixel(a, b, o);
        }
      }
    }
  });
  // A mark is a disc of markRadius rectangle pixels: the exported pixels whose centres
  // lie inside it take its colour at the marks' opacity.
  const double sx = 1 / geometry.rectanglePerPixelX, sy = 1 / geometry.rectanglePerPixelY;
  for (const TExportMark& mark : request.marks) {
    const double cx = mark.x * sx, cy = mark.y * sy;
    const double rx = request.markRadius * sx, ry = request.markRadius * sy;
    const int top = std::max(firstRow, static_cast<int>(std::floor(cy - ry)));
    const int bottom = std::min(firstRow + out.height - 1, static_cast<int>(std::ceil(cy + ry)));
    const int left = std::max(0, static_cast<int>(std::floor(cx - rx)));
    const int right = std::min(out.width - 1, static_cast<int>(std::ceil(cx + rx)));
    const int colour[3] = {mark.r, mark.g, mark.b};
    for (int y = top; y <= bottom; ++y) {
      uint8_t* o = out.Row(y - firstRow);
      for (int x = left; x <= right; ++x) {
        const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        if (dx * dx + dy * dy >= 1) continue;
        for (int c = 0; c < 3; ++c) o[3 * x + c] = Mix(colour[c], o[3 * x + c], request.markAlpha);
      }
    }
  }
}

bool WriteLayer(const TExportRequest& request, const TExportGeometry& geometry, TExportLayer layer, std::FILE* stream,
                std::atomic<int>& rowsDone, const std::atomic<bool>& cancel, std::string& error) {
  const int width = geometry.size.width, height = geometry.size.height;
  const bool view = layer == TExportLayer::View;
  TPngEncoder encoder(stream, width, height, view ? TPixelFormat::RGB8 : TPixelFormat::RGBA8);
  const std::optional<TViewMixer> mixer = view ? std::optional<TViewMixer>(request) : std::nullopt;
  std::array<std::shared_ptr<TPixmap>, 2> faces;
  std::shared_ptr<TPixmap> scratch, composed;
  const int bandRows = std::max(1, kBandPixels / width);
  for (int firstRow = 0; firstRow < height; firstRow += bandRows) {
    if (cancel) {
      error = "the export was cancelled";
      return false;
    }
    const int rows = std::min(bandRows, height - firstRow);
    for (int s = 0; s < 2; ++s) {
      const bool needed = view || (s == 0) == (layer == TExportLayer::FaceA);
      if (!needed) continue;
      if (!faces[s] || faces[s]->height != rows) faces[s] = TPixmap::Create(width, rows, TPixelFormat::RGBA8);
      RenderDetail(*request.pictures[s], BandMapping(request, geometry, s, firstRow), *faces[s]);
    }
    const TPixmap* band = faces[layer == TExportLayer::FaceB ? 1 : 0].get();
    if (view) {
      if (!composed || composed->height != rows) {
        composed = TPixmap::Create(width, rows, TPixelFormat::RGB8);
        scratch = TPixmap::Create(width, rows, TPixelFormat::RGBA8);
      }
      ComposeView(request, geometry, *mixer, *faces[0], *faces[1], *scratch, firstRow, *composed);
      band = composed.get();
    }
    if (!encoder.WriteRows(*band)) {
      error = encoder.Error();
      return false;
    }
    rowsDone += rows;
  }
  if (encoder.Finish()) return true;
  error = encoder.Error();
  return false;
}

}  // namespace

TExportSize ExportSize(const TExportRequest& request) {
  const double w = request.rectangleWidth, h = request.rectangleHeight;
  double scale = 1;
  for (int s = 0; s < 2; ++s) {
    // The rectangle's outline in picture pixels; its area over the rectangle's is the
    // number of picture pixels per rectangle pixel.
    const TPictureMapping& mapping = request.rectangleToPicture[s];
    const TVec2 q[4] = {mapping.Map({-0.5, -0.5}), mapping.Map({w - 0.5, -0.5}), mapping.Map({w - 0.5, h - 0.5}),
                        mapping.Map({-0.5, h - 0.5})};
    double twiceArea = 0;
    for (int k = 0; k < 4; ++k) twiceArea += q[k].x * q[(k + 1) % 4].y - q[(k + 1) % 4].x * q[k].y;
    const double density = std::sqrt(std::abs(twiceArea) / 2 / (w * h));
    if (std::isfinite(density)) scale = std::max(scale, density);
  }
  scale = std::min(scale, std::sqrt(kMaxExportPixels / (w * h)));
  TExportSize size{std::max(1, static_cast<int>(w * scale)), std::max(1, static_cast<int>(h * scale))};
  return size;
}

std::vector<std::string> ExportPaths(const std::string& path, bool writeFaces) {
  std::vector<std::string> paths{path};
  if (!writeFaces) return paths;
  const std::filesystem::path view = PathFromUtf8(path);
  for (const char* letter : {"-A", "-B"}) {
    std::filesystem::path face = view;
    face.replace_filename(PathFromUtf8(Utf8FromPath(view.stem()) + letter + Utf8FromPath(view.extension())));
    paths.push_back(Utf8FromPath(face));
  }
  return paths;
}

int ExportRowCount(const TExportRequest& request) {
  return ExportSize(request).height * (request.writeFaces ? 3 : 1);
}

bool WriteExport(const TExportRequest& request, const std::string& path, std::atomic<int>& rowsDone,
                 const std::atomic<bool>& cancel, std::string& error) {
  const TExportGeometry geometry = Geometry(request);
  const std::vector<std::string> paths = ExportPaths(path, request.writeFaces);
  const TExportLayer layers[] = {TExportLayer::View, TExportLayer::FaceA, TExportLayer::FaceB};
  for (size_t i = 0; i < paths.size(); ++i) {
    const bool written = WriteFileAtomically(
        paths[i],
        [&](std::FILE* stream, std::string& why) {
          return WriteLayer(request, geometry, layers[i], stream, rowsDone, cancel, why);
        },
        error);
    if (!written) {
      error = paths[i] + ": " + error;
      return false;
    }
  }
  return true;
}
