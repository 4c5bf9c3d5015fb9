/*
 * Cuts a range into near-equal bands, starts a helper thread for each band but the first, runs
 * that one itself, then joins the helpers.
 */
#include "platform/parallel.h"

#include <algorithm>
#include <thread>
#include <vector>

void ParallelBands(int count, const std::function<void(int begin, int end)>& work, int maxThreads) {
  if (count <= 0) return;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Below a few bands' worth the cost of starting a thread outweighs the share it takes.
  constexpr int kMinBand = 8;
  int threads = std::min(maxThreads > 0 ? maxThreads : cores, std::max(1, count / kMinBand));
  if (threads <= 1) {
    work(0, count);
    return;
  }
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<size_t>(threads - 1));
  // Multiplied in 64 bits so count * band cannot overflow; 100 items on 3 threads split at 0, 33,
  // 66 and 100.
  auto bandStart = [&](int band) { return static_cast<int>(static_cast<int64_t>(count) * band / threads); };
  for (int band = 1; band < threads; ++band) helpers.emplace_back(work, bandStart(band), bandStart(band + 1));
  work(0, bandStart(1));
  for (std::thread& helper : helpers) helper.join();
}
