#pragma once
// Random numbers converted by hand from std::mt19937's raw output: the engine's sequence
// is fixed by the C++ standard, while std::uniform_real_distribution and
// std::normal_distribution differ between standard libraries, and the sample pair must
// come out byte-identical everywhere.
#include <cstdint>
#include <random>

class TSampleRandom {
 public:
  explicit TSampleRandom(uint32_t seed) : engine(seed) {}

  uint32_t Bits() { return static_cast<uint32_t>(engine()); }
  // Uniform in [0, 1).
  double Unit() { return Bits() * (1.0 / 4294967296.0); }
  double Uniform(double low, double high) { return low + (high - low) * Unit(); }
  // Uniform integer in [0, count); count > 0.
  int Below(int count) { return static_cast<int>(Unit() * count); }
  bool Chance(double probability) { return Unit() < probability; }
  // Standard normal by Box-Muller.
  double Normal();

 private:
  std::mt19937 engine;
};

// An independent seed for one use of the user's seed (layout, cameras, sensor noise of
// each row), so that adding draws to one use leaves the others unchanged.
uint32_t DeriveSeed(uint32_t seed, uint32_t stream);
