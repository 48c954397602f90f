#pragma once
// Work that runs beside the frames: on a helper thread on the desktop; in a browser page, which
// has no threads to spare, at once on the calling thread, so the result is ready when asked for.
#include <exception>
#include <future>
#include <type_traits>
#include <utility>

namespace platform {

#ifdef __EMSCRIPTEN__
inline constexpr bool kHelperThreads = false;
#else
inline constexpr bool kHelperThreads = true;
#endif

template <class Fn>
std::future<std::invoke_result_t<Fn>> runAside(Fn&& fn) {
#ifdef __EMSCRIPTEN__
  std::promise<std::invoke_result_t<Fn>> done;
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Fn>>) {
      fn();
      done.set_value();
    } else {
      done.set_value(fn());
    }
  } catch (...) {
    done.set_exception(std::current_exception());
  }
  return done.get_future();
#else
  return std::async(std::launch::async, std::forward<Fn>(fn));
#endif
}

}  // namespace platform
