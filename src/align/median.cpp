/*
 * Selects the median within its own copy, so the caller's order stays.
 */
#include "align/median.h"

#include <algorithm>

double Median(std::vector<double> values) {
  // With no values, middle would be end().
  if (values.empty()) return 0;
  const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}
