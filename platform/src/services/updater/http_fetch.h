// One HTTP GET through libcurl: TLS verified, the usual proxy variables honoured, and time-outs for
// connecting and for a stalled transfer so that no request hangs forever.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/error.h"

namespace platform::updater {

struct HttpRequest {
  std::string url;
  std::string accept;
  std::string user_agent;
  bool https_only = true;  // also for redirects
  // A CA bundle that replaces the system's; only the test factory sets it.
  std::optional<std::filesystem::path> ca_file;
  std::chrono::seconds connect_timeout{30};
  // A transfer slower than one byte per second for this long is abandoned.
  std::chrono::seconds stall_timeout{60};
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// libcurl's process-wide set-up; done at most once, best on the main thread before any request.
void init_http();

// An error carries libcurl's description (connection refused, TLS failure, time-out, ...).
Result<HttpResponse> http_get(const HttpRequest& request);

}  // namespace platform::updater
