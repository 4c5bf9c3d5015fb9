#include "photo_render.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "imaging/parallel.h"
#include "sample_random.h"

namespace {

// Each row depends only on itself, so the output is the same however rows are shared out.
void ForEachRow(int rows, const std::function<void(int row)>& work) {
  ParallelBands(rows, [&](int begin, int end) {
    for (int row = begin; row < end; ++row) work(row);
  });
}

constexpr double kNoiseSigma = 2.5;
constexpr int kMaxSamplesPerAxis = 8;

struct TColour {
  double r = 0, g = 0, b = 0;
};

// Smooth pseudo-random values on a unit lattice, for the table's grain.
double LatticeValue(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u;
  h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
  h ^= h >> 12;
  return (h & 0xFFFF) / 65535.0;
}

double ValueNoise(double x, double y) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  const double tx = x - fx;
  const double ty = y - fy;
  const double sx = tx * tx * (3 - 2 * tx);
  const double sy = ty * ty * (3 - 2 * ty);
  const double top = LatticeValue(ix, iy) + sx * (LatticeValue(ix + 1, iy) - LatticeValue(ix, iy));
  const double bottom = LatticeValue(ix, iy + 1) + sx * (LatticeValue(ix + 1, iy + 1) - LatticeValue(ix, iy + 1));
  return top + sy * (bottom - top);
}

// What lies behind the board: a grey-brown wooden table with whatever is strewn on it,
// or a scanner's lid; darkened by the board's soft shadow near its edges. (x, y) is in
// board millimetres, extended beyond the board.
TColour Backdrop(double x, double y, const TBoardLayout& layout, const TPhotoLook& look) {
  const double shade = 1 - 0.35 * std::exp(-DistanceOffBoard(layout, x, y) / 0.8);
  if (look.scannerLid) return {236 * shade, 236 * shade, 232 * shade};
  if (const std::optional<TRgb> item = ClutterAt(look.clutter, x, y)) {
    return {item->r * shade, item->g * shade, item->b * shade};
  }
  const double grain = std::sin(0.9 * y + 5 * ValueNoise(x / 40, y / 9)) * 5 + ValueNoise(x / 3, y / 1.5) * 6;
  const double patch = ValueNoise(x / 25 + 17, y / 25) * 16;
  const double level = grain + patch;
  return {(112 + level) * shade, (100 + level * 0.9) * shade, (86 + level * 0.75) * shade};
}

// The light's share that the shadow leaves at photo pixel (u, v).
double ShadowLight(const TPhotoLook& look, int u, int v, int width, int height) {
  if (look.shadowDepth == 0) return 1;
  const double halfDiagonal = std::hypot(width, height) / 2;
  const double along = ((u - (width - 1) / 2.0) * std::cos(look.shadowAngle) +
                        (v - (height - 1) / 2.0) * std::sin(look.shadowAngle)) / halfDiagonal - look.shadowOffset;
  // The penumbra spans a twentieth of the half diagonal.
  const double t = std::clamp(along / 0.05 + 0.5, 0.0, 1.0);
  return 1 - look.shadowDepth * t * t * (3 - 2 * t);
}

TColour SampleFace(const TFaceRaster& face, double xMm, double yMm) {
  const double fx = std::clamp(xMm * face.PixelsPerMm() - 0.5, 0.0, face.Width() - 1.0);
  const double fy = std::clamp(yMm * face.PixelsPerMm() - 0.5, 0.0, face.Height() - 1.0);
  const int x0 = static_cast<int>(fx);
  const int y0 = static_cast<int>(fy);
  const int x1 = std::min(x0 + 1, face.Width() - 1);
  const int y1 = std::min(y0 + 1, face.Height() - 1);
  const double tx = fx - x0;
  const double ty = fy - y0;
  const uint8_t* top = face.Row(y0);
  const uint8_t* bottom = face.Row(y1);
  double channel[3];
  for (int c = 0; c < 3; ++c) {
    const double upper = top[x0 * 3 + c] + tx * (top[x1 * 3 + c] - top[x0 * 3 + c]);
    const double lower = bottom[x0 * 3 + c] + tx * (bottom[x1 * 3 + c] - bottom[x0 * 3 + c]);
    channel[c] = upper + ty * (lower - upper);
  }
  return {channel[0], channel[1], channel[2]};
}

uint8_t ToByte(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

// The sharp picture: each pixel the mean of its samples, then lit.
void RenderSharp(const TFaceRaster& face, const TBoardLayout& layout, const THomography& boardToPhoto, int width,
                 int height, const TPhotoLook& look, std::vector<uint8_t>& out) {
  const THomography g = InvertHomography(boardToPhoto);
  const int n = SamplesPerAxis(face, layout, boardToPhoto);
  ForEachRow(height, [&](int v) {
    uint8_t* row = out.data() + static_cast<size_t>(v) * width * 3;
    for (int u = 0; u < width; ++u) {
      TColour sum;
      bool tableKnown = false;
      TColour table;
      for (int sy = 0; sy < n; ++sy) {
        for (int sx = 0; sx < n; ++sx) {
          const TPoint p = look.lens.Undistort({u + (sx + 0.5) / n - 0.5, v + (sy + 0.5) / n - 0.5});
          const double w = g[6] * p.x + g[7] * p.y + g[8];
          const double x = (g[0] * p.x + g[1] * p.y + g[2]) / w;
          const double y = (g[3] * p.x + g[4] * p.y + g[5]) / w;
          TColour sample;
          if (OnBoard(layout, x, y)) {
            sample = SampleFace(face, x, y);
          } else {
            // What lies behind the board varies slowly: one look per pixel is enough.
            if (!tableKnown) {
              const TPoint centre =
                  ApplyHomography(g, look.lens.Undistort({static_cast<double>(u), static_cast<double>(v)}));
              table = Backdrop(centre.x, centre.y, layout, look);
              tableKnown = true;
            }
            sample = table;
          }
          sum.r += sample.r;
          sum.g += sample.g;
          sum.b += sample.b;
        }
      }
      const double light = (1 + look.lightSlopeX * (2.0 * u / width - 1) + look.lightSlopeY * (2.0 * v / height - 1)) *
                           ShadowLight(look, u, v, width, height) / (n * n);
      row[u * 3] = ToByte(sum.r * light);
      row[u * 3 + 1] = ToByte(sum.g * light);
      row[u * 3 + 2] = ToByte(sum.b * light);
    }
  });
}

// Taps from -radius to radius, with radius about three standard deviations (two at the
// least, as the sharp lenses have always been drawn).
using TKernel = std::vector<double>;

TKernel GaussianKernel(double sigma) {
  const int radius = std::max(2, static_cast<int>(std::lround(3 * sigma)));
  TKernel kernel(2 * radius + 1);
  double total = 0;
  for (int i = -radius; i <= radius; ++i) {
    kernel[i + radius] = std::exp(-i * i / (2 * sigma * sigma));
    total += kernel[i + radius];
  }
  for (double& weight : kernel) {
    weight /= total;
  }
  return kernel;
}

// Normal deviates drawn once; a sensor pixel picks one by 16 random bits, which is much
// cheaper than a logarithm and a cosine per channel.
const std::vector<double>& NoiseTable() {
  static const std::vector<double> table = [] {
    std::vector<double> values(65536);
    TSampleRandom random(0x5E1150u);
    for (double& value : values) {
      value = kNoiseSigma * random.Normal();
    }
    return values;
  }();
  return table;
}

void BlurAcross(const std::vector<uint8_t>& in, int width, int height, double sigma, std::vector<uint8_t>& out) {
  const TKernel kernel = GaussianKernel(sigma);
  const int radius = static_cast<int>(kernel.size()) / 2;
  ForEachRow(height, [&](int v) {
    const uint8_t* source = in.data() + static_cast<size_t>(v) * width * 3;
    uint8_t* target = out.data() + static_cast<size_t>(v) * width * 3;
    for (int u = 0; u < width; ++u) {
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int k = -radius; k <= radius; ++k) {
          sum += kernel[k + radius] * source[std::clamp(u + k, 0, width - 1) * 3 + c];
        }
        target[u * 3 + c] = ToByte(sum);
      }
    }
  });
}

// The vertical half of the blur, then the sensor's noise; each row draws its noise from
// its own seed, so threads may take rows in any order.
void BlurDownAndAddNoise(const std::vector<uint8_t>& in, int width, int height, double sigma, uint32_t noiseSeed,
                         std::vector<uint8_t>& out) {
  const TKernel kernel = GaussianKernel(sigma);
  const int radius = static_cast<int>(kernel.size()) / 2;
  const std::vector<double>& noise = NoiseTable();
  const size_t stride = static_cast<size_t>(width) * 3;
  ForEachRow(height, [&](int v) {
    TSampleRandom random(DeriveSeed(noiseSeed, static_cast<uint32_t>(v)));
    uint8_t* target = out.data() + v * stride;
    std::vector<const uint8_t*> rows(kernel.size());
    for (int k = -radius; k <= radius; ++k) {
      rows[k + radius] = in.data() + std::clamp(v + k, 0, height - 1) * stride;
    }
    for (size_t i = 0; i < stride; ++i) {
      double sum = noise[random.Bits() >> 16];
      for (size_t k = 0; k < kernel.size(); ++k) {
        sum += kernel[k] * rows[k][i];
      }
      target[i] = ToByte(sum);
    }
  });
}

}  // namespace

TPoint TLens::Distort(TPoint pinhole) const {
  // Without distortion, exactly the pinhole picture.
  if (k1 == 0 && k2 == 0) return pinhole;
  const double dx = pinhole.x - centre.x;
  const double dy = pinhole.y - centre.y;
  const double r2 = (dx * dx + dy * dy) / (radius * radius);
  const double factor = 1 + k1 * r2 + k2 * r2 * r2;
  return {centre.x + dx * factor, centre.y + dy * factor};
}

TPoint TLens::Undistort(TPoint photo) const {
  if (k1 == 0 && k2 == 0) return photo;
  // Newton's method on the pinhole's distance from the centre, in half diagonals:
  // s f(s) = t. From s = t, six steps settle it to rounding for the lenses the options
  // allow.
  const double dx = photo.x - centre.x;
  const double dy = photo.y - centre.y;
  const double t = std::hypot(dx, dy) / radius;
  double s = t;
  for (int i = 0; i < 6; ++i) {
    const double s2 = s * s;
    s -= (s * (1 + k1 * s2 + k2 * s2 * s2) - t) / (1 + 3 * k1 * s2 + 5 * k2 * s2 * s2);
  }
  const double factor = 1 + k1 * s * s + k2 * s * s * s * s;
  return {centre.x + dx / factor, centre.y + dy / factor};
}

TLens MakeLens(double k1, double k2, int photoWidth, int photoHeight) {
  return {k1, k2, {(photoWidth - 1) / 2.0, (photoHeight - 1) / 2.0}, std::hypot(photoWidth, photoHeight) / 2};
}

int SamplesPerAxis(const TFaceRaster& face, const TBoardLayout& layout, const THomography& boardToPhoto) {
  // Photo pixels per board millimetre at the board's centre, from the area that a
  // square millimetre covers there.
  const TPoint c{layout.widthMm / 2, layout.heightMm / 2};
  const TPoint p = ApplyHomography(boardToPhoto, c);
  const TPoint px = ApplyHomography(boardToPhoto, {c.x + 1, c.y});
  const TPoint py = ApplyHomography(boardToPhoto, {c.x, c.y + 1});
  const double area = std::abs((px.x - p.x) * (py.y - p.y) - (px.y - p.y) * (py.x - p.x));
  const double rasterPixelsPerPhotoPixel = face.PixelsPerMm() / std::sqrt(area);
  return std::clamp(static_cast<int>(std::ceil(rasterPixelsPerPhotoPixel)), 2, kMaxSamplesPerAxis);
}

std::vector<uint8_t> RenderPhoto(const TFaceRaster& face, const TBoardLayout& layout, const THomography& boardToPhoto,
                                 int width, int height, const TPhotoLook& look) {
  std::vector<uint8_t> sharp(static_cast<size_t>(width) * height * 3);
  RenderSharp(face, layout, boardToPhoto, width, height, look, sharp);
  std::vector<uint8_t> across(sharp.size());
  BlurAcross(sharp, width, height, look.blurSigma, across);
  // The sharp picture's buffer is reused for the result: fresh pages cost time here.
  BlurDownAndAddNoise(across, width, height, look.blurSigma, look.noiseSeed, sharp);
  return sharp;
}
