#include <cmath>
#include <optional>
#include <stdexcept>
#include <thread>

#include "board_layout.h"
#include "camera.h"
#include "face_painter.h"
#include "photo_render.h"
#include "sample_board.h"
#include "sample_random.h"

namespace {

constexpr uint32_t kCameraStream = 2;
constexpr uint32_t kNoiseStream = 3;
// Its own stream, so that hiding holes changes nothing else of the pair.
constexpr uint32_t kBodiesStream = 7;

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

TSamplePhoto TakePhoto(const TFaceRaster& face, const TBoardLayout& layout, const TCameraPose& pose,
                       const TPhotoLook& look, int width, int height) {
  TSamplePhoto photo;
  photo.width = width;
  photo.height = height;
  photo.boardToPhoto = CameraHomography(pose, layout.widthMm, layout.heightMm, photo.width, photo.height);
  const TPoint corners[4] = {{0, 0}, {layout.widthMm, 0}, {layout.widthMm, layout.heightMm}, {0, layout.heightMm}};
  for (int i = 0; i < 4; ++i) {
    const TPoint p = ApplyHomography(photo.boardToPhoto, corners[i]);
    photo.corners[i] = {p.x, p.y};
  }
  photo.rgb = RenderPhoto(face, layout.widthMm, layout.heightMm, photo.boardToPhoto, photo.width, photo.height, look);
  return photo;
}

}  // namespace

TSamplePair MakeSamplePair(const TSampleOptions& options) {
  Validate(options);
  TBoardLayout layout = MakeBoardLayout(options.seed);
  if (options.mountingHolesOnly) {
    std::erase_if(layout.drills, [](const TDrill& drill) { return drill.holeDiameter < kMountingHoleMm; });
  }
  if (options.hiddenShare > 0) HideHoles(layout, options.hiddenShare, options.seed);
  TSampleRandom random(DeriveSeed(options.seed, kCameraStream));
  TCameraPose topPose = RandomPose(random, options.tiltDegrees, false);
  TCameraPose bottomPose = RandomPose(random, options.tiltDegrees, true);
  bottomPose.turnDegrees += options.bottomTurnDegrees;
  bottomPose.shiftX += options.bottomShift;
  bottomPose.shiftY += options.bottomShift / 2;
  if (options.fill > 0) topPose.fill = bottomPose.fill = options.fill;
  const TPhotoLook topLook{random.Uniform(-0.08, 0.08), random.Uniform(-0.08, 0.08), DeriveSeed(options.seed, kNoiseStream)};
  const TPhotoLook bottomLook{random.Uniform(-0.08, 0.08), random.Uniform(-0.08, 0.08),
                        DeriveSeed(options.seed, kNoiseStream + 1)};

  // The two faces are painted side by side; each photo then uses every core itself.
  std::optional<TFaceRaster> topFace;
  std::jthread painter(
      [&] { topFace.emplace(PaintFace(layout, kTopFace, options.boardPixelsPerMm, options.tentedVias)); });
  const TFaceRaster bottomFace = PaintFace(layout, kBottomFace, options.boardPixelsPerMm, options.tentedVias);
  painter.join();

  TSamplePair pair;
  pair.boardWidthMm = layout.widthMm;
  pair.boardHeightMm = layout.heightMm;
  for (const TDrill& drill : layout.drills) pair.drills.push_back({drill.centre.x, drill.centre.y, drill.holeDiameter});
  pair.top = TakePhoto(*topFace, layout, topPose, topLook, options.photoWidth, options.photoHeight);
  pair.bottom = TakePhoto(bottomFace, layout, bottomPose, bottomLook,
                          static_cast<int>(std::lround(options.photoWidth * options.bottomScale)),
                          static_cast<int>(std::lround(options.photoHeight * options.bottomScale)));
  return pair;
}
