// A second factory for the update service's tests: a private CA, and settings, version and
// executable given directly. Nothing in the configuration or the environment reaches it.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/json.h"
#include "platform/semver.h"
#include "platform/services/updater.h"

namespace platform::updater {

struct UpdaterTestOptions {
  Json settings = Json::object();  // as the context's "updater" entry
  Version current_version;
  std::filesystem::path ca_file;     // replaces the system's CA bundle
  std::filesystem::path executable;  // the file that an install replaces
  std::chrono::seconds connect_timeout{30};
  std::chrono::seconds stall_timeout{60};
};

std::unique_ptr<Updater> create_updater_for_testing(UpdaterTestOptions options);

}  // namespace platform::updater
