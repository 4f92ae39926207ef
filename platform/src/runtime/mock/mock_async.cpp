#include "mock_async.h"

#include "task_scope.h"

namespace platform_mock {

// The virtual clock starts at an arbitrary but fixed point, far from zero.
MockAsync::MockAsync() : now_(Clock::time_point(std::chrono::hours(24 * 365))) {}

MockAsync::~MockAsync() {
  cancel_all();
}

void MockAsync::cancel_all() {
  // Destroying a root destroys its whole await chain; timers and the ready queue only point into it.
  std::map<std::uint64_t, std::coroutine_handle<>> roots;
  {
    std::lock_guard lock(mutex_);
    roots.swap(roots_);
    timers_.clear();
    ready_.clear();
  }
  for (auto& [id, h] : roots) h.destroy();
}

void MockAsync::spawn(platform::Task<void> task) {
  std::lock_guard lock(mutex_);
  auto id = next_root_++;
  auto handle = platform::detail::make_detached(std::move(task), [this, id] {
    std::lock_guard inner(mutex_);
    roots_.erase(id);
  });
  roots_.emplace(id, handle);
  ready_.push_back(handle);
}

platform::AsyncRuntime::Clock::time_point MockAsync::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void MockAsync::schedule_after(Clock::duration d, std::coroutine_handle<> h) {
  std::lock_guard lock(mutex_);
  timers_.emplace(now_ + d, h);
}

void MockAsync::run_blocking(std::function<void()> work, std::coroutine_handle<> resume) {
  // Inline: the test thread stands in for the blocking pool.
  work();
  std::lock_guard lock(mutex_);
  ready_.push_back(resume);
}

std::size_t MockAsync::run_ready() {
  std::size_t count = 0;
  while (true) {
    std::coroutine_handle<> h;
    {
      std::lock_guard lock(mutex_);
      if (ready_.empty()) break;
      h = ready_.front();
      ready_.pop_front();
    }
    platform::detail::TaskScope scope;
    h.resume();
    ++count;
  }
  return count;
}

bool MockAsync::has_ready() const {
  std::lock_guard lock(mutex_);
  return !ready_.empty();
}

void MockAsync::advance_to(Clock::time_point until, const std::function<void()>& drain) {
  drain();  // what is ready now runs at the current time, before the clock moves
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (timers_.empty() || timers_.begin()->first > until) break;
      auto due = timers_.begin()->first;
      now_ = std::max(now_, due);
      while (!timers_.empty() && timers_.begin()->first == due) {
        ready_.push_back(timers_.begin()->second);
        timers_.erase(timers_.begin());
      }
    }
    drain();
  }
  {
    std::lock_guard lock(mutex_);
    now_ = std::max(now_, until);
  }
  drain();
}

std::size_t MockAsync::pending_timers() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

}  // namespace platform_mock
