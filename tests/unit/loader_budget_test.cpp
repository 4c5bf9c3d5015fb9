// The loader's memory budget: hostile files, each asking in a few bytes or kilobytes for
// gigabytes or minutes of decoding, are refused cleanly, and no load of one takes more
// memory than kMaxDecodeBytes (measured where the sanitizer's hooks allow, as in the
// build scripts/test makes).
#include <gtest/gtest.h>

#include <optional>

#include "imaging/pixmap_loader.h"
#include "support/peak_allocation.h"
#include "unit/hostile_files.h"

namespace {

TEST(LoaderBudgetTest, HostileFilesAreRefusedWithinTheMemoryBudget) {
  for (const THostileFile& file : HostileFiles()) {
    SCOPED_TRACE(file.name);
    EXPECT_NE(LoadPixmapFromMemory(file.tame.data(), file.tame.size()), nullptr);
    std::optional<TPeakAllocation> meter;
    if (TPeakAllocation::Available()) meter.emplace();
    EXPECT_EQ(LoadPixmapFromMemory(file.hostile.data(), file.hostile.size()), nullptr);
    if (meter) {
      EXPECT_LE(meter->PeakBytes(), kMaxDecodeBytes);
    }
  }
}

}  // namespace
