#pragma once
// Splitting work over the processor's cores. The caller's thread takes a share and waits
// for the others, so a call returns when all the work is done, as a plain loop would;
// between calls the helper threads only wait.
#include <functional>

// Calls work(begin, end) for contiguous bands that together cover [0, count) exactly
// once, shared among at most `maxThreads` threads, the caller's included (0 means one
// per core). Bands are handed out as threads come free, so a band that costs more
// than its neighbours does not hold the others up. Small counts run on the caller's
// thread alone. Any thread may call, also from inside a band.
void ParallelBands(int count, const std::function<void(int begin, int end)>& work, int maxThreads = 0);
// Calls work(task) once for each task in [0, count), handed out one at a time to at most
// `maxThreads` threads (0: one per core) as they come free: for a few tasks that each
// cost far more than waking a thread, which ParallelBands would leave to one thread.
void ParallelTasks(int count, const std::function<void(int task)>& work, int maxThreads = 0);
