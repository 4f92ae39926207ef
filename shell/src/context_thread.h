// A short-lived thread with a stack size and a name of its own, joined before the caller goes on.
// Start-up assembles the application context on it, off the main thread's smaller stack.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/error.h"

namespace velvaro {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
inline constexpr const char* kContextThreadName = "velvaro-context";

enum class ThreadOutcome { Finished, Failed };

// Runs `work` on a new thread and waits for it. An error means the thread could not be created (its
// message is the operating system's error). Failed means `work` ended by an exception, whose report
// has been written to standard error.
platform::Result<ThreadOutcome> run_on_thread(std::function<void()> work, std::size_t stack_size,
                                              const std::string& name);

namespace detail {

// What the new thread is handed: the thread creation and naming are each system's own
// (context_thread_linux.cpp, context_thread_windows.cpp), running the work is not.
struct ThreadJob {
  std::function<void()> work;
  std::string name;  // the thread gives it to itself, before the work starts
  bool failed = false;
};

// Runs `job.work` on the calling thread. What it throws is written to standard error and marks the
// job failed; nothing escapes.
void run_job(ThreadJob& job) noexcept;

}  // namespace detail

}  // namespace velvaro
