#pragma once
// Timed routines as C++20 coroutines. A routine belongs to the component that
// started it; its first step runs at once, and it waits with
//   co_await seconds(0.5f);   // game clock; seconds(0) resumes next frame
//   co_await nextFrame();
//   co_await otherRoutine();  // runs a child routine to its end
// Parameters are taken by value: the coroutine outlives the call that made it.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

class Component;
class World;
struct RoutineTask;

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    RoutineTask* task = nullptr;
    std::coroutine_handle<> continuation;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }

  Handle release() { return std::exchange(h_, {}); }
  bool valid() const { return static_cast<bool>(h_); }

  // Awaiting a routine runs it as a child of the awaiting one.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume() const noexcept {}

 private:
  Handle h_;
};

// Scheduler record of one running routine (the root of a chain of children).
struct RoutineTask {
  uint64_t id = 0;
  World* world = nullptr;
  Component* owner = nullptr;
  Routine::Handle root;
  std::coroutine_handle<> leaf;
  uint64_t wakeFrame = 0;
  double wakeTime = 0.0;
  bool failed = false;
  bool cancelled = false;
};

struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

inline WaitSeconds seconds(float s) { return WaitSeconds{s}; }
inline WaitSeconds nextFrame() { return WaitSeconds{0.0f}; }

using RoutineId = uint64_t;

}  // namespace engine
