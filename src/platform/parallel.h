#pragma once
// Splitting work over the processor's cores. The caller's thread takes one share and
// waits for the others, so a call returns when all the work is done, as a plain loop
// would; nothing runs in the background afterwards.
#include <functional>

// Calls work(begin, end) for contiguous bands that together cover [0, count) exactly
// once, each band on its own thread, at most `maxThreads` of them (0 means one per
// core). Small counts run on the caller's thread alone.
void ParallelBands(int count, const std::function<void(int begin, int end)>& work, int maxThreads = 0);
