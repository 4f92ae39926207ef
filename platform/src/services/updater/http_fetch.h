// One HTTP GET through libcurl: TLS verified, the usual proxy variables honoured, a time limit for
// the whole request and a cap on the body, so that no request hangs or grows without end.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/error.h"
#include "update_limits.h"

namespace platform::updater {

struct HttpRequest {
  std::string url;
  std::string accept;
  std::string user_agent;
  bool https_only = true;  // also for redirects
  // A CA bundle that replaces the system's; only the test factory sets it.
  std::optional<std::filesystem::path> ca_file;
  std::chrono::seconds connect_timeout = kConnectTimeLimit;
  // A transfer slower than one byte per second for this long is abandoned.
  std::chrono::seconds stall_timeout = kStallTimeLimit;
  // The whole request, however fast its bytes come.
  std::chrono::milliseconds total_timeout = kFeedRequestTimeLimit;
  // A longer body fails the request.
  std::size_t max_body_bytes = kFeedMaxBytes;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// An error carries libcurl's description (connection refused, TLS failure, time-out, ...).
Result<HttpResponse> http_get(const HttpRequest& request);

}  // namespace platform::updater
