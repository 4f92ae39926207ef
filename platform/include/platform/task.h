// Task<T>: the coroutine type of the async runtime. Lazily started (nothing runs until it is awaited
// or spawned), awaitable once, move-only. An exception leaving the body (e.g. platform::TaskAborted
// from platform::fatal) is stored and rethrown to the awaiting task; a spawned task that ends by an
// exception ends alone, with its message on standard error.
//
//   platform::Task<int> answer(platform::App app) {
//     co_await app.async().sleep_for(std::chrono::milliseconds(10));
//     co_return 42;
//   }
//   platform::Task<void> caller(platform::App app) { int v = co_await answer(app); ... }
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/async.h"
#include "platform/fatal.h"

namespace platform {

namespace detail {

struct TaskPromiseBase {
  std::coroutine_handle<> continuation;
  std::exception_ptr error;

  std::suspend_always initial_suspend() noexcept { return {}; }

  // Symmetric transfer to the awaiting coroutine, so long await chains do not grow the stack.
  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) const noexcept {
      auto next = h.promise().continuation;
      return next ? next : std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <class T>
struct TaskPromise : TaskPromiseBase {
  std::optional<T> value;
  template <class U>
  requires std::is_convertible_v<U&&, T>
  void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
  T take() {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
  void return_void() noexcept {}
  void take() {
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
 public:
  struct promise_type : detail::TaskPromise<T> {
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }

  bool valid() const { return static_cast<bool>(handle_); }

  // Awaiting starts the task and resumes the awaiting coroutine when it finishes.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
    handle_.promise().continuation = awaiting;
    return handle_;
  }
  T await_resume() { return handle_.promise().take(); }

 private:
  explicit Task(Handle h) : handle_(h) {}
  Handle handle_;
};

namespace detail {

// The root of a spawned task: owns the Task (destroying the root destroys the whole await chain),
// reports an exception that left it, and frees itself when done.
struct DetachedTask {
  struct promise_type {
    std::function<void()> on_done;
    DetachedTask get_return_object() {
      return DetachedTask{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<promise_type> h) const noexcept {
        auto done = std::move(h.promise().on_done);
        h.destroy();
        if (done) done();
      }
      void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept {}  // run_detached catches everything itself
  };
  std::coroutine_handle<promise_type> handle;
};

// Writes the end of a task that left by an exception to standard error (defined in the core).
void report_task_failure(std::exception_ptr error) noexcept;

inline DetachedTask run_detached(Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    report_task_failure(std::current_exception());
  }
}

// Wraps `task` into a suspended root; resuming the returned handle starts it. `on_done` runs (on
// the thread that finished it) after the root has freed itself.
inline std::coroutine_handle<> make_detached(Task<void> task, std::function<void()> on_done = {}) {
  auto root = run_detached(std::move(task));
  root.handle.promise().on_done = std::move(on_done);
  return root.handle;
}

}  // namespace detail

template <class F>
auto AsyncRuntime::blocking(F f) {
  using R = std::invoke_result_t<F&>;
  struct Awaiter {
    AsyncRuntime* runtime;
    F work;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
    std::exception_ptr error;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
      // The awaiter lives in the suspended coroutine's frame until resumption, so `this` stays valid.
      runtime->run_blocking(
          [this] {
            try {
              if constexpr (std::is_void_v<R>) {
                work();
                result = true;
              } else {
                result.emplace(work());
              }
            } catch (...) {
              error = std::current_exception();
            }
          },
          h);
    }
    R await_resume() {
      if (error) std::rethrow_exception(error);
      if constexpr (!std::is_void_v<R>) return std::move(*result);
    }
  };
  return Awaiter{this, std::move(f), {}, {}};
}

}  // namespace platform
