#include "platform/frame_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A clock that only moves when told to: by the pacer's sleeps and by "work" a test adds.
struct FakeTime {
  uint32_t now = 0;
  std::vector<uint32_t> sleeps;

  TFramePacer MakePacer(int hertz) {
    return TFramePacer(
        hertz, [this] { return now; },
        [this](uint32_t ms) {
          sleeps.push_back(ms);
          now += ms;
        });
  }
};

// Frame start times seen by a loop whose frames take no time.
std::vector<uint32_t> FramePeriods(FakeTime& time, TFramePacer& pacer, int frames) {
  std::vector<uint32_t> periods;
  for (int i = 0; i < frames; ++i) {
    const uint32_t before = time.now;
    pacer.Pace();
    periods.push_back(time.now - before);
  }
  return periods;
}

TEST(FramePacerTest, ThirtyHertzRunsThirtyThreeThirtyThreeThirtyFour) {
  for (uint32_t start : {0u, 123456u, 0xFFFFFFF0u}) {  // the last start wraps the clock
    FakeTime time;
    time.now = start;
    TFramePacer pacer = time.MakePacer(30);
    const std::vector<uint32_t> periods = FramePeriods(time, pacer, 30);
    uint32_t total = 0;
    for (size_t i = 0; i < periods.size(); ++i) {
      EXPECT_EQ(periods[i], i % 3 == 2 ? 34u : 33u) << "frame " << i << " from " << start;
      total += periods[i];
    }
    EXPECT_EQ(total, 1000u) << "from " << start;
  }
}

TEST(FramePacerTest, WorkDuringTheFrameShortensOnlyTheSleep) {
  FakeTime time;
  TFramePacer pacer = time.MakePacer(30);
  time.now += 20;  // the frame's own work
  pacer.Pace();
  EXPECT_EQ(time.sleeps, (std::vector<uint32_t>{13}));
}

TEST(FramePacerTest, LateFrameIsShownAtOnceAndNotCaughtUp) {
  FakeTime time;
  TFramePacer pacer = time.MakePacer(30);
  time.now += 100;  // a frame three periods long
  pacer.Pace();
  EXPECT_TRUE(time.sleeps.empty());
  // Pacing restarts from the late moment: the next frames get their whole periods.
  const std::vector<uint32_t> periods = FramePeriods(time, pacer, 3);
  EXPECT_EQ(periods, (std::vector<uint32_t>{33, 34, 33}));
}

TEST(FramePacerTest, LateFrameAcrossTheClockWrap) {
  FakeTime time;
  time.now = 0xFFFFFFE0u;
  TFramePacer pacer = time.MakePacer(30);
  time.now += 0x40;  // late by 31 ms, landing past the wrap
  pacer.Pace();
  EXPECT_TRUE(time.sleeps.empty());
  pacer.Pace();
  EXPECT_EQ(time.sleeps, (std::vector<uint32_t>{33}));
}

TEST(FramePacerTest, NoRateMeansNoWaiting) {
  FakeTime time;
  TFramePacer pacer = time.MakePacer(0);
  pacer.Pace();
  EXPECT_TRUE(time.sleeps.empty());
}

}  // namespace
