#pragma once
// Spreads independent rows over the machine's cores. Each row's result depends only on
// the row, so the output is the same whatever the number of threads.
#include <functional>

// Calls work(row) once for every row in [0, rows), from several threads.
void ParallelRows(int rows, const std::function<void(int row)>& work);
