#pragma once
// Large decodes (pictures for a scene, a piece of music) take turns: each holds its whole file
// and its result at once, and two at the same moment would add up to the process's peak memory.
#include <mutex>

namespace platform {

inline std::mutex& largeDecodeLock() {
  static std::mutex turn;
  return turn;
}

}  // namespace platform
