// The one way to stop on an unrecoverable error, and the report of a task that ended by one.
#include "platform/fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/task.h"
#include "task_scope.h"

namespace platform {
namespace detail {
namespace {
thread_local bool tl_in_task = false;
std::atomic<void (*)()> g_fatal_cleanup{nullptr};

void write_line(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
}  // namespace

bool in_async_task() {
  return tl_in_task;
}
TaskScope::TaskScope() : previous_(tl_in_task) {
  tl_in_task = true;
}
TaskScope::~TaskScope() {
  tl_in_task = previous_;
}
void set_fatal_cleanup(void (*cleanup)()) {
  g_fatal_cleanup = cleanup;
}

void report_task_failure(std::exception_ptr error) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const TaskAborted& aborted) {
    write_line(aborted.message);
  } catch (const std::exception& e) {
    write_line(std::string("async task failed: ") + e.what());
  } catch (...) {
    write_line("async task failed");
  }
}

}  // namespace detail

void fatal(std::string_view message) {
  if (detail::tl_in_task) throw TaskAborted{std::string(message)};
  detail::write_line(message);
  if (auto cleanup = detail::g_fatal_cleanup.exchange(nullptr)) cleanup();
  // No exit event and no static destructors: other threads may still be running.
  std::_Exit(101);
}

}  // namespace platform
