#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "board_layout.h"
#include "camera.h"
#include "face_painter.h"
#include "layer_board.h"
#include "photo_render.h"
#include "sample_board.h"
#include "sample_random.h"
#include "table_clutter.h"

namespace {

constexpr uint32_t kCameraStream = 2;
constexpr uint32_t kNoiseStream = 3;
// Their own streams, so that hiding holes, cluttering the table or scanning changes
// nothing else of the pair.
constexpr uint32_t kBodiesStream = 7;
constexpr uint32_t kClutterStream = 8;  // and 9 for the bottom photo
constexpr uint32_t kScanStream = 10;
constexpr uint32_t kShadowStream = 11;  // and 12 for the bottom photo

// How dark a shadow falls, and how far from the photo's centre its edge lies (as a share
// of half the diagonal): over a good part of a board that fills the usual share.
constexpr double kShadowDepth = 0.45;
constexpr double kShadowOffset = 0.1;

constexpr double kRoundedCornerRadiusMm = 4;
// A connector's notch in the middle of the top edge.
constexpr double kNotchWidthMm = 24;
constexpr double kNotchDepthMm = 5;
// The scan's margin around the board's rectangle.
constexpr double kScanMarginMm = 8;

void Validate(const TSampleOptions& options) {
  if (options.photoWidth < 16 || options.photoHeight < 16) {
    throw std::invalid_argument("the photo must be at least 16 x 16 pixels");
  }
  if (!(options.tiltDegrees > -60 && options.tiltDegrees < 60)) {
    throw std::invalid_argument("the tilt must lie between -60 and 60 degrees");
  }
  if (!(options.boardPixelsPerMm > 0 && options.boardPixelsPerMm <= 200)) {
    throw std::invalid_argument("the artwork resolution must lie in (0, 200] pixels per mm");
  }
  if (!(options.bottomScale >= 0.25 && options.bottomScale <= 4)) {
    throw std::invalid_argument("the bottom photo's scale must lie in [0.25, 4]");
  }
  if (!(options.fill == 0 || (options.fill >= 0.2 && options.fill <= 1.5))) {
    throw std::invalid_argument("the fill must be 0 (hand-held) or lie in [0.2, 1.5]");
  }
  if (!(options.hiddenShare >= 0 && options.hiddenShare <= 1)) {
    throw std::invalid_argument("the share of hidden holes must lie in [0, 1]");
  }
  if (!(options.jpegQuality >= 1 && options.jpegQuality <= 100)) {
    throw std::invalid_argument("the JPEG quality must lie in [1, 100]");
  }
  // Stronger lenses fold the photo's corners onto themselves.
  for (int face = 0; face < 2; ++face) {
    if (!(options.lensK1[face] >= -0.1 && options.lensK1[face] <= 0.1)) {
      throw std::invalid_argument("the lens's k1 must lie in [-0.1, 0.1]");
    }
    if (!(options.lensK2[face] >= -0.05 && options.lensK2[face] <= 0.05)) {
      throw std::invalid_argument("the lens's k2 must lie in [-0.05, 0.05]");
    }
  }
  if (!(options.scanDotsPerInch == 0 || (options.scanDotsPerInch >= 100 && options.scanDotsPerInch <= 2400))) {
    throw std::invalid_argument("a scan's resolution must lie in [100, 2400] dots per inch");
  }
  if (!(options.blurSigma >= 0.3 && options.blurSigma <= 4)) {
    throw std::invalid_argument("the blur must lie in [0.3, 4] pixels");
  }
  if (!(options.lightSlope >= 0 && options.lightSlope <= 0.5)) {
    throw std::invalid_argument("the light's slope must lie in [0, 0.5]");
  }
}

// Rounds the corners or cuts the notch, and drops the holes the cut would break into.
void ShapeEdge(TBoardLayout& layout, TBoardShape shape) {
  if (shape == TBoardShape::RoundedCorners) layout.edge.cornerRadiusMm = kRoundedCornerRadiusMm;
  if (shape == TBoardShape::Notched) {
    layout.edge.notch = {(layout.widthMm - kNotchWidthMm) / 2, 0, (layout.widthMm + kNotchWidthMm) / 2, kNotchDepthMm};
  }
  std::erase_if(layout.drills, [&layout](const TDrill& drill) {
    const double radius = drill.ringDiameter / 2;
    for (int k = 0; k < 8; ++k) {
      const double angle = k * std::numbers::pi / 4;
      if (!OnBoard(layout, drill.centre.x + radius * std::cos(angle), drill.centre.y + radius * std::sin(angle))) {
        return true;
      }
    }
    return false;
  });
}

// The board laid on a flatbed's glass, a little askew and off centre: pixels are
// 25.4 / dpi mm square. The bottom face lies on the glass after the board is turned over
// about its vertical axis, so its scan shows board x running right to left.
THomography ScanHomography(const TBoardLayout& layout, double pixelsPerMm, double askewDegrees, TPoint offsetMm,
                           bool bottomFace, int width, int height) {
  const double angle = askewDegrees * std::numbers::pi / 180;
  const double c = std::cos(angle) * pixelsPerMm;
  const double s = std::sin(angle) * pixelsPerMm;
  const double side = bottomFace ? -1 : 1;
  // Board x about its centre, mirrored for the bottom face, then turned and scaled.
  const THomography toCentre{side, 0, -side * layout.widthMm / 2, 0, 1, -layout.heightMm / 2, 0, 0, 1};
  const THomography onGlass{c, -s, (width - 1) / 2.0 + offsetMm.x * pixelsPerMm,
                            s, c,  (height - 1) / 2.0 + offsetMm.y * pixelsPerMm,
                            0, 0, 1};
  return MultiplyHomographies(onGlass, toCentre);
}

// A hand-held shot: the camera leans about some axis in the board plane, is turned a
// few degrees and is not quite centred on the board.
TCameraPose RandomPose(TSampleRandom& random, double tiltDegrees, bool fromBelow) {
  TCameraPose pose;
  pose.tiltDegrees = tiltDegrees;
  pose.tiltAxisDegrees = random.Uniform(0, 180);
  pose.turnDegrees = random.Uniform(-4, 4);
  pose.fill = random.Uniform(0.62, 0.72);
  pose.shiftX = random.Uniform(-0.03, 0.03);
  pose.shiftY = random.Uniform(-0.03, 0.03);
  pose.fromBelow = fromBelow;
  return pose;
}

// Components on the top face standing over about `share` of its holes (the mounting
// holes stay clear, as a board is screwed down through them).
void HideHoles(TBoardLayout& layout, double share, uint32_t seed) {
  TSampleRandom random(DeriveSeed(seed, kBodiesStream));
  for (const TDrill& drill : layout.drills) {
    if (drill.holeDiameter >= kMountingHoleMm || !random.Chance(share)) continue;
    const double half = drill.ringDiameter * random.Uniform(0.7, 1.2);
    layout.faces[kTopFace].bodies.push_back({drill.centre.x - half * random.Uniform(0.6, 1.4),
                                             drill.centre.y - half * random.Uniform(0.6, 1.4),
                                             drill.centre.x + half * random.Uniform(0.6, 1.4),
                                             drill.centre.y + half * random.Uniform(0.6, 1.4)});
  }
}

TSamplePhoto TakePhoto(const TFaceRaster& face, const TBoardLayout& layout, const THomography& boardToPhoto,
                       const TPhotoLook& look, int width, int height) {
  TSamplePhoto photo;
  photo.width = width;
  photo.height = height;
  photo.boardToPhoto = boardToPhoto;
  photo.lensK1 = look.lens.k1;
  photo.lensK2 = look.lens.k2;
  photo.lensCentre = {look.lens.centre.x, look.lens.centre.y};
  photo.lensRadius = look.lens.radius;
  const TPoint corners[4] = {{0, 0}, {layout.widthMm, 0}, {layout.widthMm, layout.heightMm}, {0, layout.heightMm}};
  for (int i = 0; i < 4; ++i) {
    const TPoint p = look.lens.Distort(ApplyHomography(photo.boardToPhoto, corners[i]));
    photo.corners[i] = {p.x, p.y};
  }
  photo.rgb = RenderPhoto(face, layout, photo.boardToPhoto, photo.width, photo.height, look);
  return photo;
}

struct TShot {
  THomography boardToPhoto;
  TPhotoLook look;
  int width = 0;
  int height = 0;
};

// Both faces photographed hand-held, each on its own patch of the table.
std::array<TShot, 2> PhotographedShots(const TSampleOptions& options, const TBoardLayout& layout) {
  TSampleRandom random(DeriveSeed(options.seed, kCameraStream));
  TCameraPose topPose = RandomPose(random, options.tiltDegrees, false);
  TCameraPose bottomPose = RandomPose(random, options.tiltDegrees, true);
  bottomPose.turnDegrees += options.bottomTurnDegrees;
  bottomPose.shiftX += options.bottomShift;
  bottomPose.shiftY += options.bottomShift / 2;
  if (options.fill > 0) topPose.fill = bottomPose.fill = options.fill;
  std::array<TShot, 2> shots;
  const TCameraPose* poses[2] = {&topPose, &bottomPose};
  for (int face = 0; face < 2; ++face) {
    TShot& shot = shots[face];
    const double scale = face == kBottomFace ? options.bottomScale : 1;
    shot.width = static_cast<int>(std::lround(options.photoWidth * scale));
    shot.height = static_cast<int>(std::lround(options.photoHeight * scale));
    shot.boardToPhoto = CameraHomography(*poses[face], layout.widthMm, layout.heightMm, shot.width, shot.height);
    shot.look.lightSlopeX = random.Uniform(-0.08, 0.08);
    shot.look.lightSlopeY = random.Uniform(-0.08, 0.08);
    if (options.lightSlope > 0) {
      const double direction = std::atan2(shot.look.lightSlopeY, shot.look.lightSlopeX);
      shot.look.lightSlopeX = options.lightSlope * std::cos(direction);
      shot.look.lightSlopeY = options.lightSlope * std::sin(direction);
    }
    shot.look.noiseSeed = DeriveSeed(options.seed, kNoiseStream + face);
    shot.look.lens = MakeLens(options.lensK1[face], options.lensK2[face], shot.width, shot.height);
    if (options.clutter) shot.look.clutter = MakeClutter(layout, DeriveSeed(options.seed, kClutterStream + face));
  }
  return shots;
}

// Both faces scanned at the same resolution, each laid on the glass a little differently.
std::array<TShot, 2> ScannedShots(const TSampleOptions& options, const TBoardLayout& layout) {
  TSampleRandom random(DeriveSeed(options.seed, kScanStream));
  const double pixelsPerMm = options.scanDotsPerInch / 25.4;
  std::array<TShot, 2> shots;
  for (int face = 0; face < 2; ++face) {
    TShot& shot = shots[face];
    shot.width = static_cast<int>(std::ceil((layout.widthMm + 2 * kScanMarginMm) * pixelsPerMm));
    shot.height = static_cast<int>(std::ceil((layout.heightMm + 2 * kScanMarginMm) * pixelsPerMm));
    const double askew = random.Uniform(-1.5, 1.5);
    const TPoint offset{random.Uniform(-2, 2), random.Uniform(-2, 2)};
    shot.boardToPhoto = ScanHomography(layout, pixelsPerMm, askew, offset, face == kBottomFace, shot.width, shot.height);
    shot.look.noiseSeed = DeriveSeed(options.seed, kNoiseStream + face);
    shot.look.scannerLid = true;
  }
  return shots;
}

// The lens's blur and the shadow, for photos and scans alike.
void FinishLooks(const TSampleOptions& options, std::array<TShot, 2>& shots) {
  for (int face = 0; face < 2; ++face) {
    TPhotoLook& look = shots[face].look;
    look.blurSigma = options.blurSigma;
    if (options.shadow) {
      TSampleRandom random(DeriveSeed(options.seed, kShadowStream + face));
      look.shadowDepth = kShadowDepth;
      look.shadowAngle = random.Uniform(0, 2 * std::numbers::pi);
      look.shadowOffset = kShadowOffset;
    }
  }
}

// What a picture editor's horizontal flip does to the bottom photo and its truth; the
// lens is centred, so it stays as it was.
void MirrorPhoto(TSamplePhoto& photo) {
  const size_t stride = static_cast<size_t>(photo.width) * 3;
  for (int y = 0; y < photo.height; ++y) {
    uint8_t* row = photo.rgb.data() + y * stride;
    for (int left = 0, right = photo.width - 1; left < right; ++left, --right) {
      std::swap_ranges(row + left * 3, row + left * 3 + 3, row + right * 3);
    }
  }
  const THomography flip{-1, 0, photo.width - 1.0, 0, 1, 0, 0, 0, 1};
  photo.boardToPhoto = MultiplyHomographies(flip, photo.boardToPhoto);
  for (auto& corner : photo.corners) corner[0] = photo.width - 1 - corner[0];
}

struct TBoardFaces {
  TBoardLayout layout;
  std::optional<TFaceRaster> top;
  std::optional<TFaceRaster> bottom;
};

// The made-up board from the seed, painted at pixelsPerMm.
TBoardFaces MadeUpBoard(const TSampleOptions& options, double pixelsPerMm) {
  TBoardFaces board;
  board.layout = MakeBoardLayout(options.seed);
  TBoardLayout& layout = board.layout;
  if (options.mountingHolesOnly) {
    std::erase_if(layout.drills, [](const TDrill& drill) { return drill.holeDiameter < kMountingHoleMm; });
  }
  if (options.hiddenShare > 0) HideHoles(layout, options.hiddenShare, options.seed);
  ShapeEdge(layout, options.shape);
  // The two faces are painted side by side; each photo then uses every core itself.
  std::jthread painter([&] { board.top.emplace(PaintFace(layout, kTopFace, pixelsPerMm, options.tentedVias)); });
  board.bottom.emplace(PaintFace(layout, kBottomFace, pixelsPerMm, options.tentedVias));
  painter.join();
  return board;
}

TBoardFaces RealBoard(const std::string& folder) {
  TLayerBoard loaded = LoadLayerBoard(folder);
  TBoardFaces board;
  board.layout = std::move(loaded.layout);
  board.top.emplace(std::move(loaded.top));
  board.bottom.emplace(std::move(loaded.bottom));
  return board;
}

}  // namespace

TSamplePair MakeSamplePair(const TSampleOptions& options) {
  Validate(options);
  const bool scanned = options.scanDotsPerInch > 0;
  // A scan resolves finer detail than the default artwork holds.
  const double pixelsPerMm =
      scanned ? std::max(options.boardPixelsPerMm, options.scanDotsPerInch / 25.4) : options.boardPixelsPerMm;
  const TBoardFaces board =
      options.layersFolder.empty() ? MadeUpBoard(options, pixelsPerMm) : RealBoard(options.layersFolder);
  const TBoardLayout& layout = board.layout;
  std::array<TShot, 2> shots = scanned ? ScannedShots(options, layout) : PhotographedShots(options, layout);
  FinishLooks(options, shots);
  const TFaceRaster& topFace = *board.top;
  const TFaceRaster& bottomFace = *board.bottom;

  TSamplePair pair;
  pair.boardWidthMm = layout.widthMm;
  pair.boardHeightMm = layout.heightMm;
  for (const TDrill& drill : layout.drills) pair.drills.push_back({drill.centre.x, drill.centre.y, drill.holeDiameter});
  const auto take = [&](const TFaceRaster& face, const TShot& shot) {
    return TakePhoto(face, layout, shot.boardToPhoto, shot.look, shot.width, shot.height);
  };
  pair.top = take(topFace, shots[kTopFace]);
  pair.bottom = take(bottomFace, shots[kBottomFace]);
  if (options.bottomUnmirrored) MirrorPhoto(pair.bottom);
  return pair;
}
