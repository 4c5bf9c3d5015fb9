#include "sample_random.h"

#include <cmath>
#include <numbers>

double TSampleRandom::Normal() {
  // 1 - Unit() lies in (0, 1], so the logarithm stays finite.
  const double radius = std::sqrt(-2.0 * std::log(1.0 - Unit()));
  return radius * std::cos(2.0 * std::numbers::pi * Unit());
}

uint32_t DeriveSeed(uint32_t seed, uint32_t stream) {
  // SplitMix64's finaliser: neighbouring seeds and streams give unrelated results.
  uint64_t z = (static_cast<uint64_t>(seed) << 32 | stream) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>(z ^ (z >> 31));
}
