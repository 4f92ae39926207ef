#include "platform/startup_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Taken while the executable's statics are set up, after its libraries are loaded: the closest cheap
// point to exec that every platform has.
const auto g_start = std::chrono::steady_clock::now();

bool read_enabled() {
  const char* v = std::getenv("VELVARO_STARTUP_TRACE");
  return v && *v && std::strcmp(v, "0") != 0;
}

}  // namespace

bool startup_trace_enabled() {
  static const bool enabled = read_enabled();
  return enabled;
}

void trace_startup(std::string_view step) {
  if (!startup_trace_enabled()) return;
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_start).count();
  std::fprintf(stderr, "[startup] %8.2f ms  %.*s\n", ms, static_cast<int>(step.size()), step.data());
  std::fflush(stderr);
}

}  // namespace platform
