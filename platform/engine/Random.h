#pragma once
#include <cstdint>
#include <random>

namespace engine {

// Seedable random numbers with the two kinds of draw the game uses.
class Random {
 public:
  explicit Random(uint64_t seed = 1) : gen_(seed) {}
  void seed(uint64_t s) { gen_.seed(s); }
  // Uniform float from 0 to 1, both ends included.
  float value();
  // Uniform integer from lo to hi, hi excluded; lo when the range is empty.
  int range(int lo, int hi);
  // Uniform float from lo to hi, both included.
  float range(float lo, float hi);

 private:
  std::mt19937_64 gen_;
};

}  // namespace engine
