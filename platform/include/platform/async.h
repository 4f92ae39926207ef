// The asynchronous runtime: detached tasks on worker threads, timers, and blocking work moved off
// the workers. Tasks are C++20 coroutines (platform::Task<T>); waiting never blocks a worker thread.
//
//   platform::Task<void> periodic(platform::App app) {
//     co_await app.async().sleep_for(std::chrono::seconds(15));
//     auto result = co_await app.async().blocking([] { return slow_network_call(); });
//   }
//   app.async().spawn(periodic(app));
//
// Time comes from the runtime's clock: real in the GTK runtime, virtual in the mock (advance()).
// A task that calls platform::fatal() ends alone; the message goes to standard error.
#pragma once

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

template <class T = void>
class Task;  // defined in platform/task.h (lazily started, awaitable, move-only)

class AsyncRuntime {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~AsyncRuntime() = default;

  // Starts a detached task on a worker thread; returns at once.
  virtual void spawn(Task<void> task) = 0;
  // The runtime's current time (virtual in the mock).
  virtual Clock::time_point now() const = 0;

  // Awaitable: resumes the awaiting task on a worker thread after `d` of the runtime's time.
  struct SleepAwaiter {
    AsyncRuntime* runtime;
    Clock::duration duration;
    bool await_ready() const noexcept { return duration <= Clock::duration::zero(); }
    void await_suspend(std::coroutine_handle<> h) const { runtime->schedule_after(duration, h); }
    void await_resume() const noexcept {}
  };
  SleepAwaiter sleep_for(Clock::duration d) { return SleepAwaiter{this, d}; }

  // Awaitable: runs `f` on a thread of the blocking pool (the mock runs it inline) and resumes the
  // awaiting task on a worker with its result.
  template <class F>
  auto blocking(F f);

  // Low-level hooks used by the awaiters.
  virtual void schedule_after(Clock::duration d, std::coroutine_handle<> h) = 0;
  virtual void run_blocking(std::function<void()> work, std::coroutine_handle<> resume) = 0;
};

}  // namespace platform

#include "platform/task.h"
