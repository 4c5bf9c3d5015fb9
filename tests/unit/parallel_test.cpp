// Sharing work among threads: every index done exactly once, whoever calls and however
// the calls overlap.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "imaging/parallel.h"

namespace {

// How many times each index of [0, count) was handed out, and any band out of order.
struct TCoverage {
  explicit TCoverage(int count) : count(count), hits(new std::atomic<int>[count + 1]()) {}

  std::function<void(int, int)> Work() {
    return [this](int begin, int end) {
      if (begin < 0 || begin >= end || end > count) {
        badBands.fetch_add(1);
        return;
      }
      for (int i = begin; i < end; ++i) hits[i].fetch_add(1);
    };
  }

  bool EachOnce() const {
    for (int i = 0; i < count; ++i) {
      if (hits[i].load() != 1) return false;
    }
    return badBands.load() == 0;
  }

  int count;
  std::unique_ptr<std::atomic<int>[]> hits;
  std::atomic<int> badBands{0};
};

TEST(ParallelBandsTest, CoversEveryIndexOnceForAnyCountAndThreads) {
  for (int count : {0, 1, 7, 8, 9, 100, 1156, 100003}) {
    for (int threads : {0, 1, 2, 3, 8}) {
      TCoverage coverage(count);
      ParallelBands(count, coverage.Work(), threads);
      EXPECT_TRUE(coverage.EachOnce()) << count << " indices, " << threads << " threads";
    }
  }
}

TEST(ParallelBandsTest, OverlappingAndNestedCallsEachCoverTheirOwnWork) {
  // Two threads calling at once: one of them finds the helpers busy.
  constexpr int kRounds = 200;
  TCoverage first(kRounds * 64), second(kRounds * 64);
  auto rounds = [](TCoverage& coverage) {
    for (int r = 0; r < kRounds; ++r) {
      ParallelBands(64, [&](int begin, int end) { coverage.Work()(r * 64 + begin, r * 64 + end); }, 2);
    }
  };
  std::thread other([&] { rounds(second); });
  rounds(first);
  other.join();
  EXPECT_TRUE(first.EachOnce());
  EXPECT_TRUE(second.EachOnce());

  // A band that shares out work of its own.
  TCoverage outer(64), inner(64 * 64);
  ParallelBands(
      64,
      [&](int begin, int end) {
        outer.Work()(begin, end);
        for (int row = begin; row < end; ++row) {
          ParallelBands(64, [&](int b, int e) { inner.Work()(row * 64 + b, row * 64 + e); }, 2);
        }
      },
      2);
  EXPECT_TRUE(outer.EachOnce());
  EXPECT_TRUE(inner.EachOnce());
}

TEST(ParallelTasksTest, EachTaskRunsOnceAndEvenTwoTasksShareTheThreads) {
  for (int count : {0, 1, 2, 3, 17}) {
    for (int threads : {0, 1, 2, 8}) {
      TCoverage coverage(count);
      ParallelTasks(count, [&](int task) { coverage.Work()(task, task + 1); }, threads);
      EXPECT_TRUE(coverage.EachOnce()) << count << " tasks, " << threads << " threads";
    }
  }
  // Each of two tasks waits for the other to start: only two threads at once finish
  // both (the wait is bounded, so a failure cannot hang).
  std::mutex mutex;
  std::condition_variable started;
  int running = 0;
  std::atomic<int> metTheOther{0};
  ParallelTasks(
      2,
      [&](int) {
        std::unique_lock<std::mutex> lock(mutex);
        ++running;
        started.notify_all();
        if (started.wait_for(lock, std::chrono::seconds(10), [&] { return running == 2; })) metTheOther.fetch_add(1);
      },
      2);
  EXPECT_EQ(metTheOther.load(), 2);
}

}  // namespace
