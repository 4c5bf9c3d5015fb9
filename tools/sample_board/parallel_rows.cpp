#include "parallel_rows.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void ParallelRows(int rows, const std::function<void(int row)>& work) {
  // Rows are handed out in small batches, so a thread that drew the cheap rows (all
  // table, no board) takes more of them.
  constexpr int kBatch = 16;
  std::atomic<int> next{0};
  const auto drain = [&] {
    for (int first = next.fetch_add(kBatch); first < rows; first = next.fetch_add(kBatch)) {
      for (int row = first; row < std::min(rows, first + kBatch); ++row) {
        work(row);
      }
    }
  };
  const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 16);
  std::vector<std::jthread> helpers;
  for (int i = 1; i < threads; ++i) {
    helpers.emplace_back(drain);
  }
  drain();
}
