#include "platform/engine/Random.h"

namespace engine {

float Random::value() {
  // 2^24 + 1 equally likely steps so that both 0 and 1 can come out.
  constexpr uint64_t steps = (1u << 24);
  uint64_t n = gen_() % (steps + 1);
  return static_cast<float>(static_cast<double>(n) / static_cast<double>(steps));
}

int Random::range(int lo, int hi) {
  if (hi <= lo) return lo;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  return static_cast<int>(lo + static_cast<int64_t>(gen_() % span));
}

float Random::range(float lo, float hi) { return lo + (hi - lo) * value(); }

}  // namespace engine
