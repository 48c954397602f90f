/*
 * Moves control between a routine, its children and the scheduler by keeping the task's leaf on
 * the coroutine to resume next. Awaiting a child makes it the leaf, its end hands the leaf back to
 * the parent, and a timed wait notes when to wake.
 */
#include "platform/engine/Routine.h"

#include "platform/engine/World.h"

namespace engine {

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  // After a failure or cancellation the parent is not resumed; control returns to whoever resumed
  // the chain.
  if (p.continuation && p.task && !p.task->failed && !p.task->cancelled) {
    p.task->leaf = p.continuation;
    return p.continuation;
  }
  return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
  std::string what = "unknown error";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  if (task) {
    task->failed = true;
    if (task->world) task->world->log().warn("Routine ended by an error: " + what);
  }
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
  auto& p = h_.promise();
  p.task = parent.promise().task;
  p.continuation = parent;
  if (p.task) p.task->leaf = h_;
  return h_;
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  RoutineTask* t = h.promise().task;
  if (!t) return;
  t->leaf = h;
  t->wakeFrame = t->world->frameCount() + 1;
  t->wakeTime = t->world->time() + seconds;
}

}  // namespace engine
