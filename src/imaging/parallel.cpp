#include "imaging/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Below a few bands' worth the cost of waking a thread outweighs the share it takes.
constexpr int kMinBand = 8;
// Bands per thread: enough that threads finishing early find more to take.
constexpr int kBandsPerThread = 4;

// One call's work: bands taken in turn by whichever thread asks next.
class TBandQueue {
 public:
  TBandQueue(int count, int band, const std::function<void(int, int)>& work)
      : count_(count), band_(band), work_(work) {}

  void Drain() {
    // 64 bits: every taker adds a band once more after the last, past any int.
    for (int64_t begin; (begin = next_.fetch_add(band_)) < count_;) {
      work_(static_cast<int>(begin), static_cast<int>(std::min<int64_t>(begin + band_, count_)));
    }
  }

 private:
  const int64_t count_, band_;
  const std::function<void(int, int)>& work_;
  std::atomic<int64_t> next_{0};
};

// Helper threads kept waiting between calls: starting threads for each call would cost
// tens of microseconds, a good part of a job such as rectifying a canvas. One call uses
// them at a time; a call made while they are busy (an export's bands while the view
// renders, say) starts threads of its own.
class TCrew {
 public:
  // The crew of the whole program. It is never destroyed: its threads wait for work until
  // the process ends.
  static TCrew& Instance() {
    static TCrew* crew = new TCrew;
    return *crew;
  }

  // Runs `queue` on the caller's thread and `helpers` more; false, with nothing run,
  // when the crew is busy with another call.
  bool Run(TBandQueue& queue, int helpers) {
    if (inUse_.exchange(true)) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      while (static_cast<int>(threads_.size()) < helpers) threads_.emplace_back([this] { Serve(); });
      queue_ = &queue;
      ++round_;
      wanted_ = helpers;
    }
    wake_.notify_all();
    queue.Drain();
    std::unique_lock<std::mutex> lock(mutex_);
    wanted_ = 0;  // helpers not awake yet stay asleep: nothing is left for them
    done_.wait(lock, [this] { return busy_ == 0; });
    queue_ = nullptr;
    inUse_ = false;
    return true;
  }

 private:
  void Serve() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return round_ != seen && wanted_ > 0; });
      seen = round_;
      --wanted_;
      ++busy_;
      TBandQueue* queue = queue_;
      lock.unlock();
      queue->Drain();
      lock.lock();
      if (--busy_ == 0) done_.notify_one();
    }
  }

  std::atomic<bool> inUse_{false};  // set while a call has the crew
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  TBandQueue* queue_ = nullptr;
  uint64_t round_ = 0;  // counts calls, so that a helper joins each at most once
  int wanted_ = 0;      // helpers the current call may still take
  int busy_ = 0;        // helpers working for it
};

// Runs `work` over [0, count) in bands of `band` on `threads` threads, the caller's included.
void RunBands(int count, int band, int threads, const std::function<void(int, int)>& work) {
  if (threads <= 1) {
    work(0, count);
    return;
  }
  TBandQueue queue(count, band, work);
  if (TCrew::Instance().Run(queue, threads - 1)) return;
  std::vector<std::thread> helpers;
  for (int i = 1; i < threads; ++i) helpers.emplace_back([&queue] { queue.Drain(); });
  queue.Drain();
  for (std::thread& helper : helpers) helper.join();
}

int ThreadLimit(int maxThreads) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return maxThreads > 0 ? maxThreads : cores;
}

}  // namespace

void ParallelBands(int count, const std::function<void(int begin, int end)>& work, int maxThreads) {
  if (count <= 0) return;
  const int threads = std::min(ThreadLimit(maxThreads), std::max(1, count / kMinBand));
  const int band = std::max(kMinBand, (count + threads * kBandsPerThread - 1) / (threads * kBandsPerThread));
  RunBands(count, band, threads, work);
}

void ParallelTasks(int count, const std::function<void(int task)>& work, int maxThreads) {
  if (count <= 0) return;
  RunBands(count, 1, std::min(ThreadLimit(maxThreads), count), [&work](int begin, int end) {
    for (int task = begin; task < end; ++task) work(task);
  });
}
