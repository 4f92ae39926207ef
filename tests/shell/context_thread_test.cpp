// The context thread: its stack and name, a thread that cannot be created, a failing assembly.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

#include "context_thread.h"

namespace velvaro {
namespace {

// The calling thread's stack size (the reservation on Windows) and name, as the system reports them.
struct ThreadFacts {
  std::size_t stack = 0;
  std::string name;
};

ThreadFacts this_thread_facts() {
  ThreadFacts facts;
#ifdef _WIN32
  ULONG_PTR low = 0, high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  facts.stack = static_cast<std::size_t>(high - low);
  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  auto get = reinterpret_cast<GetDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  PWSTR wide = nullptr;
  if (get && SUCCEEDED(get(GetCurrentThread(), &wide)) && wide) {
    for (const wchar_t* c = wide; *c; ++c) facts.name += static_cast<char>(*c);  // the names here are ASCII
    LocalFree(wide);
  }
#else
  pthread_attr_t attr;
  pthread_getattr_np(pthread_self(), &attr);
  pthread_attr_getstacksize(&attr, &facts.stack);
  pthread_attr_destroy(&attr);
  char buffer[16] = {};
  pthread_getname_np(pthread_self(), buffer, sizeof buffer);
  facts.name = buffer;
#endif
  return facts;
}

TEST(ContextThread, RunsWithItsOwnStackAndName) {
  std::size_t stack = 0;
  std::string name;
  bool other_thread = false;
  const std::thread::id caller = std::this_thread::get_id();
  auto outcome = run_on_thread(
      [&] {
        other_thread = caller != std::this_thread::get_id();
        ThreadFacts facts = this_thread_facts();
        stack = facts.stack;
        name = facts.name;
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
