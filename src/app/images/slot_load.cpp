#include "app/images/slot_load.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/app_state.h"
#include "app/images/image_slots.h"
#include "gui/gui.h"
#include "platform/file_io.h"
#include "platform/input.h"
#include "platform/pixmap_loader.h"

struct TSlotLoadJob {
  int slot = 0;
  std::string path;
  // The slot's picture when the load began: a picture placed meanwhile (a session
  // opened, say) wins over this load.
  std::shared_ptr<TMipPyramid> previous;
  std::atomic<float> progress{0};
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;       // guarded by mutex
  TLoadedPicture picture;  // read once done
  std::thread thread;

  ~TSlotLoadJob() {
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

// Places the ended load's picture as a load without a thread would have; `late` when
// frames were drawn meanwhile, so no release on the tab grabs the canvas: it is grabbed
// at the start of the next frame instead.
void PlaceEnded(TSlotLoadJob& job, bool late) {
  job.thread.join();
  if (job.cancel || app.fullPictures[job.slot] != job.previous) return;
  ShowLoadOutcome(job.slot, job.path, std::move(job.picture));
  if (late) app.grabPending[job.slot] = app.images[job.slot] != nullptr;
}

}  // namespace

void StartSlotLoad(int slot, const std::string& path) {
  if (SlotLoadRunning()) return;
  auto job = std::make_shared<TSlotLoadJob>();
  job->slot = slot;
  job->path = path;
  job->previous = app.fullPictures[slot];
  TSlotLoadJob& running = *job;
  const int fitWidth = FittedWidth(), fitHeight = FittedHeight();
  job->thread = std::thread([&running, fitWidth, fitHeight] {
    // No storage is borrowed from the slot's picture: a stopped load leaves it intact.
    TLoadedPicture picture = LoadPicture(running.path, fitWidth, fitHeight, nullptr, [&running](float done) {
      running.progress = done;
      return !running.cancel;
    });
    std::lock_guard<std::mutex> lock(running.mutex);
    running.picture = std::move(picture);
    running.done = true;
    running.ended.notify_one();
  });
  // No patience at all means every load goes on while frames are drawn.
  if (app.loadPatienceMs > 0) {
    std::unique_lock<std::mutex> lock(running.mutex);
    if (running.ended.wait_for(lock, std::chrono::milliseconds(app.loadPatienceMs), [&] { return running.done; })) {
      lock.unlock();
      PlaceEnded(running, false);
      return;
    }
  }
  app.slotLoad = std::move(job);
}

bool SlotLoadRunning() { return app.slotLoad != nullptr; }

void FinishSlotLoad() {
  if (!app.slotLoad) return;
  if (KeyHit(kEscapeKey) > 0) app.slotLoad->cancel = true;
  if (!app.slotLoad->Done()) return;
  const std::shared_ptr<TSlotLoadJob> job = std::move(app.slotLoad);
  PlaceEnded(*job, true);
}

void SlotLoadDialog() {
  if (!app.slotLoad || app.slotLoad->cancel) return;
  TSlotLoadJob& job = *app.slotLoad;
  GuiModalBegin("Loading", 390, 130);
  GuiLabel(Utf8FromPath(PathFromUtf8(job.path).filename()), 0, 1, 1);
  GuiProgressBar(job.progress.load(), 0.0f, 1.0f, 1);
  GuiRowBegin(3);
  GuiLabel("", 0, 1, 2);
  if (GuiButton("Cancel", 0, 1)) job.cancel = true;
  GuiRowEnd();
  GuiModalEnd();
}

void CancelSlotLoad() {
  if (!app.slotLoad) return;
  app.slotLoad->cancel = true;
  app.slotLoad.reset();  // waits for the thread
}
