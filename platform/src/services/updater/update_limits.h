// Limits of the update service's network requests, shared by every HTTP client it runs on. A slow
// or hostile update server must neither hold a request open without end nor fill the memory, and any
// number of checks started at once must leave the async runtime's blocking threads usable.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::updater {

// The whole of one request, from connecting to the last byte of the body (redirects included).
inline constexpr std::chrono::seconds kFeedRequestTimeLimit{60};
inline constexpr std::chrono::seconds kPackageRequestTimeLimit{15 * 60};

// Connecting alone, and a transfer slower than one byte per second for this long, end sooner.
inline constexpr std::chrono::seconds kConnectTimeLimit{30};
inline constexpr std::chrono::seconds kStallTimeLimit{60};

// Bodies are read whole into memory; a longer one fails the request. A release document is a few
// kilobytes; a package is the executable, or a compressed archive holding it.
inline constexpr std::size_t kFeedMaxBytes = std::size_t{1} << 20;       // 1 MiB
inline constexpr std::size_t kPackageMaxBytes = std::size_t{256} << 20;  // 256 MiB

// The error of a body longer than `max_bytes`, the same from every client.
inline std::string response_too_large(std::size_t max_bytes) {
  return "The response is larger than the allowed " + std::to_string(max_bytes) + " bytes";
}

// Redirects followed for one request; the next one fails it.
inline constexpr int kMaxRedirects = 10;

// Requests of one update service in flight at once (feed and package requests alike). The async
// runtime has four threads for blocking work; a request beyond this number is not queued behind the
// others but fails at once with kTooManyRequests, so that every check answers.
inline constexpr unsigned kMaxConcurrentRequests = 3;
inline constexpr std::string_view kTooManyRequests =
    "Too many update requests are running at the same time; please try again later.";

}  // namespace platform::updater
