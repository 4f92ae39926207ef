// The update client's settings, read from the context's "updater" entry for every check.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/json.h"

namespace platform::updater {

inline constexpr std::string_view kNoEndpoints = "Updater does not have any endpoints set.";
inline constexpr std::string_view kInsecureEndpoint =
    "The configured updater endpoint must use a secure protocol like `https`.";

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // feed URLs, https only
  std::string pubkey;                  // base64 of the minisign .pub file text
};

// {"endpoints": [url, ...], "pubkey": text, "windows": {...}}; `windows` does not apply here.
Result<UpdaterSettings> read_updater_settings(const Json& settings);

}  // namespace platform::updater
