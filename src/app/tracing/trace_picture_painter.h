#pragma once
// Paints pictures of the traces on a thread of its own, so that a frame never waits for a
// whole picture: the frame asks for the picture of a view and goes on drawing the last one
// it has; a newer question replaces one not yet begun, and a painted picture waits until
// the frame takes it.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "imaging/pixmap.h"
#include "tracing/traces.h"

// What a picture shows: the traces at a revision, tracing on or off, the face traced, and
// the view's zoom, pan and canvas size.
struct TTracePictureView {
  uint64_t revision = 0;
  int on = 0;
  TFace traced = TFace::A;
  int zoomStep = 0;
  double panX = 0, panY = 0;
  int width = 0, height = 0;
  bool operator==(const TTracePictureView&) const = default;
};

struct TPaintedPicture {
  TTracePictureView shown;
  std::shared_ptr<TPixmap> pixmap;
};

class TTracePicturePainter {
 public:
  // Paints what it is given and nothing else: `paint` must read only what it holds.
  using TPaint = std::function<std::shared_ptr<TPixmap>()>;

  TTracePicturePainter();
  // Waits for the picture being painted, if any.
  ~TTracePicturePainter();
  TTracePicturePainter(const TTracePicturePainter&) = delete;
  TTracePicturePainter& operator=(const TTracePicturePainter&) = delete;

  void Ask(const TTracePictureView& shown, TPaint paint);
  // The last question asked was for `shown`.
  bool Asked(const TTracePictureView& shown) const;
  // The picture painted last, once: none while nothing new is done.
  std::optional<TPaintedPicture> Take();
  // Returns once every question asked is answered.
  void WaitUntilDone();
  // Nothing is being painted, waits to be, or waits to be taken.
  bool Idle() const;

 private:
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<TTracePictureView> asked_;
  TPaint next_;  // not yet begun
  bool painting_ = false;
  bool stopping_ = false;
  std::optional<TPaintedPicture> painted_;
  std::thread thread_;
};
