// The one way to stop on an unrecoverable error.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// On the main thread (and any thread that is not running a task): writes `message` and a newline to
// standard error, runs the services' cleanup and ends the process with exit code 101 (no exit
// event, no window-state save). Inside an async task: throws TaskAborted,
// which ends only that task; the runtime writes the message to standard error.
[[noreturn]] void fatal(std::string_view message);

struct TaskAborted {
  std::string message;
};

}  // namespace platform
