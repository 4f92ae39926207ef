// The loop's life: the ready event (setup hook), the regular end and platform::run.
#include <cstdio>
#include <cstdlib>

#include "app_shared.h"

namespace platform {
namespace detail {

void exit_now(int code) {
  // Worker threads of the async runtime may still run: no static destructors under their feet.
  std::fflush(nullptr);
  std::_Exit(code);
}

std::string setup_failure_message(const Error& error) {
  return "error while running setup hook: " + error.message;
}

void run_ready(const std::shared_ptr<AppShared>& shared) {
  if (shared->ready.exchange(true)) return;
  if (!shared->setup) return;
  App app(shared);
  auto status = shared->setup(app);
  if (status) return;
  ProcessEnd end{ProcessEnd::Kind::SetupFailure, 101, setup_failure_message(status.error())};
  if (shared->end_process) {
    shared->end_process(end);
    return;
  }
  std::fprintf(stderr, "%s\n", end.message.c_str());
  for (auto& entry : shared->services) entry.second->cleanup();
  exit_now(101);
}

void end_regular(const std::shared_ptr<AppShared>& shared, int code) {
  App app(shared);
  for (auto& entry : shared->services) entry.second->on_exit(app);
  for (auto& entry : shared->services) entry.second->cleanup();
  ProcessEnd end{ProcessEnd::Kind::Regular, code, ""};
  if (shared->end_process) {
    shared->end_process(end);
    return;
  }
  exit_now(code);
}

}  // namespace detail

void run(App app) {
  auto shared = app.shared();
  auto events = detail::make_runtime_events(shared);
  int code = shared->backend->run(*events, [shared] { detail::run_ready(shared); });
  detail::end_regular(shared, code);
  // Only a mock that records ends returns here; the process still must not go on.
  detail::exit_now(code);
}

}  // namespace platform
