// The async runtime (mock: virtual clock; real: threads), guarded cells and fatal errors.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/app.h"
#include "platform/state.h"
#include "platform/task.h"
#include "platform_mock/mock.h"
#include "thread_pool_runtime.h"

namespace {

using namespace std::chrono_literals;

platform::App make_app() {
  platform::Builder builder;
  auto app = builder.build(platform_mock::test_context(), {"/bin/test"});
  EXPECT_TRUE(app);
  EXPECT_TRUE(platform_mock::start(*app));
  return *app;
}

platform::Task<void> sleeper(platform::App app, std::chrono::seconds d, std::vector<std::string>* log,
                             std::string name) {
  co_await app.async().sleep_for(d);
  log->push_back(name);
}

TEST(MockAsync, TimersFireOnTheVirtualClockInOrder) {
  auto app = make_app();
  auto& rt = platform_mock::runtime(app);
  std::vector<std::string> log;
  auto wall = std::chrono::steady_clock::now();
  auto start = app.async().now();
  app.async().spawn(sleeper(app, 14400s, &log, "late"));
  app.async().spawn(sleeper(app, 15s, &log, "early"));
  rt.run_until_idle();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(rt.pending_timers(), 2u);
  rt.advance(14s);
  EXPECT_TRUE(log.empty());
  rt.advance(1s);
  EXPECT_EQ(log, std::vector<std::string>{"early"});
  rt.advance(14400s);
  EXPECT_EQ(log, (std::vector<std::string>{"early", "late"}));
  EXPECT_EQ(app.async().now() - start, 14415s);
  EXPECT_LT(std::chrono::steady_clock::now() - wall, 5s);
}

platform::Task<int> forty_two(platform::App app) {
  co_await app.async().sleep_for(1s);
  co_return co_await app.async().blocking([] { return 42; });
}

platform::Task<void> periodic(platform::App app, int* runs) {
  // A loop of sleeps, as a background check does: each next wait starts after the previous run.
  while (true) {
    co_await app.async().sleep_for(10s);
    *runs += co_await forty_two(app) == 42 ? 1 : 0;
  }
}

TEST(MockAsync, NestedTasksAndBlockingWorkResumeInVirtualTime) {
  auto app = make_app();
  auto& rt = platform_mock::runtime(app);
  int runs = 0;
  app.async().spawn(periodic(app, &runs));
  rt.advance(10s);
  EXPECT_EQ(runs, 0);  // the inner sleep of 1 s has not passed yet
  rt.advance(1s);
  EXPECT_EQ(runs, 1);
  rt.advance(22s);
  EXPECT_EQ(runs, 3);
  rt.cancel_tasks();
  EXPECT_EQ(rt.pending_timers(), 0u);
}

platform::Task<void> aborting(std::string* after) {
  platform::fatal("[updater] task gave up");
  *after = "not reached";
  co_return;
}

platform::Task<void> survivor(platform::App app, bool* ran) {
  co_await app.async().sleep_for(1s);
  *ran = true;
}

TEST(MockAsync, FatalInsideATaskEndsOnlyThatTask) {
  auto app = make_app();
  auto& rt = platform_mock::runtime(app);
  std::string after;
  bool ran = false;
  app.async().spawn(survivor(app, &ran));
  testing::internal::CaptureStderr();
  app.async().spawn(aborting(&after));
  rt.run_until_idle();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[updater] task gave up\n");
  EXPECT_EQ(after, "");
  rt.advance(1s);
  EXPECT_TRUE(ran);
}

TEST(Guarded, PoisonedLockEndsTheProcessWith101) {
  platform::Guarded<int> cell(1);
  try {
    auto lock = cell.lock();
    *lock = 2;
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(cell.is_poisoned());
  EXPECT_EXIT((void)cell.lock(), testing::ExitedWithCode(101), "poisoned lock");
}

TEST(Fatal, OnTheMainThreadExits101WithTheMessage) {
  EXPECT_EXIT(platform::fatal("state not managed"), testing::ExitedWithCode(101), "^state not managed\n$");
}

platform::Task<void> real_work(platform::AsyncRuntime& rt, std::promise<int>* done) {
  co_await rt.sleep_for(20ms);
  int v = co_await rt.blocking([] {
    std::this_thread::sleep_for(10ms);
    return 7;
  });
  done->set_value(v);
}

TEST(ThreadPoolRuntime, SleepsAndBlockingWorkOnRealThreads) {
  auto rt = platform::detail::create_thread_pool_runtime(2, 2);
  std::promise<int> done;
  auto result = done.get_future();
  auto start = std::chrono::steady_clock::now();
  rt->spawn(real_work(*rt, &done));
  ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(result.get(), 7);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
}

}  // namespace
