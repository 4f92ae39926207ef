// A second factory for the update service's tests: a private CA, and settings, version and
// executable given directly. Nothing in the configuration or the environment reaches it.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>

#include "platform/json.h"
#include "platform/semver.h"
#include "platform/services/updater.h"
#include "update_limits.h"

namespace platform::updater {

struct UpdaterTestOptions {
  Json settings = Json::object();  // as the context's "updater" entry
  Version current_version;
  std::filesystem::path ca_file;     // replaces the system's CA bundle
  std::filesystem::path executable;  // the file that an install replaces
  std::chrono::seconds connect_timeout = kConnectTimeLimit;
  std::chrono::seconds stall_timeout = kStallTimeLimit;
  std::chrono::milliseconds feed_time_limit = kFeedRequestTimeLimit;
  std::chrono::milliseconds package_time_limit = kPackageRequestTimeLimit;
  std::size_t package_max_bytes = kPackageMaxBytes;
};

std::unique_ptr<Updater> create_updater_for_testing(UpdaterTestOptions options);

}  // namespace platform::updater
