// The context thread: its stack and name, a thread that cannot be created, a failing assembly.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "context_thread.h"

namespace velvaro {
namespace {

TEST(ContextThread, RunsWithItsOwnStackAndName) {
  std::size_t stack = 0;
  std::string name;
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  auto outcome = run_on_thread(
      [&] {
        other_thread = !pthread_equal(caller, pthread_self());
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
      },
      kContextThreadStack, kContextThreadName);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(*outcome, ThreadOutcome::Finished);
  EXPECT_TRUE(other_thread);
  EXPECT_EQ(stack, 8u * 1024 * 1024);
  EXPECT_EQ(name, kContextThreadName);
}

TEST(ContextThread, ReportsTheSystemErrorWhenTheThreadCannotBeCreated) {
  bool ran = false;
  auto outcome = run_on_thread([&] { ran = true; }, SIZE_MAX / 2, kContextThreadName);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_FALSE(outcome.error().message.empty());
  EXPECT_FALSE(ran);
}

TEST(ContextThread, AnExceptionMeansFailedAndIsReported) {
  ::testing::internal::CaptureStderr();
  auto outcome = run_on_thread([] { throw std::runtime_error("bad version text"); }, kContextThreadStack,
                               kContextThreadName);
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(*outcome, ThreadOutcome::Failed);
  EXPECT_EQ(err, "bad version text\n");
}

}  // namespace
}  // namespace velvaro
