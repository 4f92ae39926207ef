// The mock's async runtime: tasks run on the test thread; time is virtual and moves on advance().
#pragma once

#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "platform/async.h"

namespace platform_mock {

class MockAsync final : public platform::AsyncRuntime {
 public:
  MockAsync();
  ~MockAsync() override;

  void spawn(platform::Task<void> task) override;
  Clock::time_point now() const override;
  void schedule_after(Clock::duration d, std::coroutine_handle<> h) override;
  void run_blocking(std::function<void()> work, std::coroutine_handle<> resume) override;

  // Resumes ready tasks until none is left; returns how many resumptions ran.
  std::size_t run_ready();
  bool has_ready() const;
  // Moves due timers (at or before `until`) to the ready queue one deadline at a time, calling
  // `drain` after each so that work a timer starts runs before later timers fire.
  void advance_to(Clock::time_point until, const std::function<void()>& drain);
  std::size_t pending_timers() const;
  // Destroys every unfinished task (not from inside a task).
  void cancel_all();

 private:
  mutable std::mutex mutex_;
  Clock::time_point now_;
  std::deque<std::coroutine_handle<>> ready_;
  std::multimap<Clock::time_point, std::coroutine_handle<>> timers_;
  std::map<std::uint64_t, std::coroutine_handle<>> roots_;
  std::uint64_t next_root_ = 1;
};

}  // namespace platform_mock
