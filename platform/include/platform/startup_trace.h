// A trace of the steps of start-up, for finding where the time before the first page goes. Off unless
// the environment variable VELVARO_STARTUP_TRACE is set (to anything but "" or "0"); then each step
// writes one line to standard error: "[startup] <ms since the program's start> <step>".
#pragma once

#include <string_view>

namespace platform {

void trace_startup(std::string_view step);
bool startup_trace_enabled();

}  // namespace platform
