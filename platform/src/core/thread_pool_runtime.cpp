// Worker threads resume tasks; a timer thread hands due sleepers back to them; blocking work runs on
// its own threads so that a slow network call never holds a worker.
#include "thread_pool_runtime.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "task_scope.h"

namespace platform::detail {
namespace {

class ThreadPoolRuntime final : public AsyncRuntime {
 public:
  ThreadPoolRuntime(unsigned workers, unsigned blocking_threads) {
    for (unsigned i = 0; i < std::max(1u, workers); ++i) threads_.emplace_back([this] { worker_loop(); });
    for (unsigned i = 0; i < std::max(1u, blocking_threads); ++i)
      threads_.emplace_back([this] { blocking_loop(); });
    threads_.emplace_back([this] { timer_loop(); });
  }

  ~ThreadPoolRuntime() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_cv_.notify_all();
    blocking_cv_.notify_all();
    timer_cv_.notify_all();
    for (auto& t : threads_) t.join();
    // Nothing runs any more: unfinished tasks are destroyed from their roots.
    for (auto& [id, h] : roots_) h.destroy();
  }

  void spawn(Task<void> task) override {
    std::lock_guard lock(mutex_);
    auto id = next_root_++;
    auto handle = make_detached(std::move(task), [this, id] {
      std::lock_guard inner(mutex_);
      roots_.erase(id);
    });
    roots_.emplace(id, handle);
    ready_.push_back(handle);
    ready_cv_.notify_one();
  }

  Clock::time_point now() const override { return Clock::now(); }

  void schedule_after(Clock::duration d, std::coroutine_handle<> h) override {
    std::lock_guard lock(mutex_);
    timers_.emplace(Clock::now() + d, h);
    timer_cv_.notify_one();
  }

  void run_blocking(std::function<void()> work, std::coroutine_handle<> resume) override {
    std::lock_guard lock(mutex_);
    blocking_.emplace_back(std::move(work), resume);
    blocking_cv_.notify_one();
  }

 private:
  void resume_later(std::coroutine_handle<> h) {
    std::lock_guard lock(mutex_);
    ready_.push_back(h);
    ready_cv_.notify_one();
  }

  void worker_loop() {
    TaskScope scope;
    while (true) {
      std::coroutine_handle<> h;
      {
        std::unique_lock lock(mutex_);
        ready_cv_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
        if (stopping_) return;
        h = ready_.front();
        ready_.pop_front();
      }
      h.resume();
    }
  }

  void blocking_loop() {
    TaskScope scope;  // fatal() in blocking work ends the awaiting task, not the process
    while (true) {
      std::pair<std::function<void()>, std::coroutine_handle<>> job;
      {
        std::unique_lock lock(mutex_);
        blocking_cv_.wait(lock, [this] { return stopping_ || !blocking_.empty(); });
        if (stopping_) return;
        job = std::move(blocking_.front());
        blocking_.pop_front();
      }
      job.first();
      resume_later(job.second);
    }
  }

  void timer_loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (timers_.empty()) {
        timer_cv_.wait(lock);
        continue;
      }
      auto due = timers_.begin()->first;
      if (due > Clock::now()) {
        timer_cv_.wait_until(lock, due);
        continue;
      }
      while (!timers_.empty() && timers_.begin()->first <= Clock::now()) {
        ready_.push_back(timers_.begin()->second);
        timers_.erase(timers_.begin());
      }
      ready_cv_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_cv_, blocking_cv_, timer_cv_;
  bool stopping_ = false;
  std::deque<std::coroutine_handle<>> ready_;
  std::deque<std::pair<std::function<void()>, std::coroutine_handle<>>> blocking_;
  std::multimap<Clock::time_point, std::coroutine_handle<>> timers_;
  std::map<std::uint64_t, std::coroutine_handle<>> roots_;
  std::uint64_t next_root_ = 1;
  std::vector<std::thread> threads_;
};

}  // namespace

std::unique_ptr<AsyncRuntime> create_thread_pool_runtime(unsigned workers, unsigned blocking_threads) {
  return std::make_unique<ThreadPoolRuntime>(workers, blocking_threads);
}

}  // namespace platform::detail
