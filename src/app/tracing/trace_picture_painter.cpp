/*
 * Paints pictures on one background thread. Ask stores a view with its paint job, Run paints it
 * unlocked, and Take hands the result over once. One mutex guards the state they share, and one
 * condition variable signals both new and finished jobs.
 */
#include "app/tracing/trace_picture_painter.h"

#include <utility>

TTracePicturePainter::TTracePicturePainter() : thread_([this] { Run(); }) {}

TTracePicturePainter::~TTracePicturePainter() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    next_ = nullptr;
  }
  changed_.notify_all();
  thread_.join();
}

// A job still waiting is replaced: if B and then C are asked while A paints, B is never painted.
void TTracePicturePainter::Ask(const TTracePictureView& shown, TPaint paint) {
  {
    const std::lock_guard lock(mutex_);
    asked_ = shown;
    next_ = std::move(paint);
  }
  changed_.notify_all();
}

bool TTracePicturePainter::Asked(const TTracePictureView& shown) const {
  const std::lock_guard lock(mutex_);
  return asked_ == shown;
}

std::optional<TPaintedPicture> TTracePicturePainter::Take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(painted_, std::nullopt);
}

void TTracePicturePainter::WaitUntilDone() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !next_ && !painting_; });
}

bool TTracePicturePainter::Idle() const {
  const std::lock_guard lock(mutex_);
  return !next_ && !painting_ && !painted_;
}

void TTracePicturePainter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || next_; });
    if (stopping_) return;
    const TPaint paint = std::exchange(next_, nullptr);
    // Copied under the lock, since Ask may change asked_ while the paint runs.
    const TTracePictureView shown = *asked_;
    // Set before unlocking, so WaitUntilDone can't see next_ empty and take the job for finished.
    painting_ = true;
    lock.unlock();
    std::shared_ptr<TPixmap> pixmap = paint();
    lock.lock();
    painting_ = false;
    painted_ = TPaintedPicture{shown, std::move(pixmap)};
    changed_.notify_all();
  }
}
