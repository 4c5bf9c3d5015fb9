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

TSamplePhoto TakePhoto(const TFaceRaster& face, const TBoardLayout& layout, const TCameraPose& pose,
                       const TPhotoLook& look, const TSampleOptions& options) {
  TSamplePhoto photo;
  photo.width = options.photoWidth;
  photo.height = options.photoHeight;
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
  const TBoardLayout layout = MakeBoardLayout(options.seed);
  TSampleRandom random(DeriveSeed(options.seed, kCameraStream));
  const TCameraPose topPose = RandomPose(random, options.tiltDegrees, false);
  const TCameraPose bottomPose = RandomPose(random, options.tiltDegrees, true);
  const TPhotoLook topLook{random.Uniform(-0.08, 0.08), random.Uniform(-0.08, 0.08), DeriveSeed(options.seed, kNoiseStream)};
  const TPhotoLook bottomLook{random.Uniform(-0.08, 0.08), random.Uniform(-0.08, 0.08),
                        DeriveSeed(options.seed, kNoiseStream + 1)};

  // The two faces are painted side by side; each photo then uses every core itself.
  std::optional<TFaceRaster> topFace;
  std::jthread painter([&] { topFace.emplace(PaintFace(layout, kTopFace, options.boardPixelsPerMm)); });
  const TFaceRaster bottomFace = PaintFace(layout, kBottomFace, options.boardPixelsPerMm);
  painter.join();

  TSamplePair pair;
  pair.boardWidthMm = layout.widthMm;
  pair.boardHeightMm = layout.heightMm;
  pair.top = TakePhoto(*topFace, layout, topPose, topLook, options);
  pair.bottom = TakePhoto(bottomFace, layout, bottomPose, bottomLook, options);
  return pair;
}
