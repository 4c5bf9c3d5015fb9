/*
 * Runs one load at a time on a worker thread and hands its result back to the frame loop. The work
 * returns a placement function, which is called here only after the thread has been joined, so the
 * program's state is changed on the caller's thread alone. A load that outlasts the patience is
 * kept in app.pictureLoad, and FinishPictureLoad has to be called each frame to place or drop it.
 */
#include "app/picture_load.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/app_state.h"
#include "gui/gui.h"
#include "platform/draw.h"
#include "platform/input.h"

struct TPictureLoadJob {
  std::string shownName;
  std::atomic<float> progress{0};
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;   // guarded by mutex
  TPlaceLoaded place;  // read once done
  std::thread thread;

  // The thread works on this job by reference, so the job may not go before the thread has ended.
  // Setting cancel first keeps the join short, as the work is told to stop at its next progress
  // call.
  ~TPictureLoadJob() {
    cancel = true;
    if (thread.joinable()) thread.join();
  }
  bool Done() {
    std::lock_guard<std::mutex> lock(mutex);
    return done;
  }
};

namespace {

constexpr int kEscapeKey = 27;

void PlaceEnded(TPictureLoadJob& job, bool late) {
  job.thread.join();
  if (!job.cancel && job.place) job.place(late);
}

}  // namespace

void StartPictureLoad(const std::string& shownName, TLoadWork work) {
  if (PictureLoadRunning()) {
    // One load at a time; what asks for another while one runs must not vanish unseen.
    GuiShowToast("Still loading " + app.pictureLoad->shownName + ": " + shownName + " was not loaded", 220, 80, 80,
                 3000, 0);
    return;
  }
  auto job = std::make_shared<TPictureLoadJob>();
  job->shownName = shownName;
  // The thread gets a reference, not a share in the job: were it the last owner, the destructor
  // would run on the thread and join itself. Moving the pointer later leaves the job where it is.
  TPictureLoadJob& running = *job;
  job->thread = std::thread([&running, work = std::move(work)] {
    TPlaceLoaded place = work([&running](float done) {
      running.progress = done;
      return !running.cancel;
    });
    // Locked only once the work is over, so Done() never holds up a frame for the length of a
    // load.
    std::lock_guard<std::mutex> lock(running.mutex);
    running.place = std::move(place);
    running.done = true;
    running.ended.notify_one();
  });
  // No patience at all means every load goes on while frames are drawn.
  if (app.loadPatienceMs != 0) {
    std::unique_lock<std::mutex> lock(running.mutex);
    const auto ended = [&] { return running.done; };
    // A negative patience waits without limit; `done` then holds and the timed wait below is
    // skipped. With 200, the load gets up to 200 ms before frames go on.
    if (app.loadPatienceMs < 0) running.ended.wait(lock, ended);
    if (running.done || running.ended.wait_for(lock, std::chrono::milliseconds(app.loadPatienceMs), ended)) {
      lock.unlock();
      PlaceEnded(running, false);
      return;
    }
  }
  app.pictureLoad = std::move(job);
}

bool PictureLoadRunning() { return app.pictureLoad != nullptr; }

void FinishPictureLoad() {
  if (!app.pictureLoad) return;
  if (KeyHit(kEscapeKey) > 0) app.pictureLoad->cancel = true;
  // A stopped load stays here until its thread ends, so the frame does not block on it and no
  // other load can start meanwhile.
  if (!app.pictureLoad->Done()) return;
  // Taken out before placing, so PictureLoadRunning is already false while the placement runs.
  const std::shared_ptr<TPictureLoadJob> job = std::move(app.pictureLoad);
  PlaceEnded(*job, true);
}

void PictureLoadDialog() {
  if (!app.pictureLoad || app.pictureLoad->cancel) return;
  TPictureLoadJob& job = *app.pictureLoad;
  // Wide enough for the names, which may be two.
  GuiModalBegin("Loading", std::min(gui.winWidth, std::max(390, TextWidth(job.shownName) + 32)), 130);
  GuiLabel(job.shownName, 0, 1, 1);
  GuiProgressBar(job.progress.load(), 0.0f, 1.0f, 1);
  GuiRowBegin(3);
  GuiLabel("", 0, 1, 2);
  if (GuiButton("Cancel", 0, 1)) job.cancel = true;
  GuiRowEnd();
  GuiModalEnd();
}

void CancelPictureLoad() {
  if (!app.pictureLoad) return;
  app.pictureLoad->cancel = true;
  app.pictureLoad.reset();  // waits for the thread
}
