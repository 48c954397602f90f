#pragma once
// Waiting a moment without sleeping. A thread the kernel put to sleep costs a wake-up (an
// interrupt to another core) and leaves what it waited for unused until it runs again; for
// waits of a few microseconds under load, trying again for a moment is cheaper.
#include <mutex>

namespace service {

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// A mutex whose waiters try again for some microseconds before they sleep.
class BusyLock {
 public:
  void lock() {
    for (int i = 0; i < kTries; ++i) {
      if (lock_.try_lock()) return;
      for (int k = 0; k < 32; ++k) cpuRelax();
    }
    lock_.lock();
  }
  bool try_lock() { return lock_.try_lock(); }
  void unlock() { lock_.unlock(); }

 private:
  static constexpr int kTries = 200;
  std::mutex lock_;
};

}  // namespace service
