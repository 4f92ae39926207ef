// Signed updates: the feed from the context's "updater" settings, the package download, minisign
// verification and the install. The calls block (network); run them through app.async().blocking().
// Both may run on several threads at once; every call builds its client afresh from the settings.
//
// Settings (context().config.plugins["updater"]): "endpoints", a list of https feed URLs tried in
// order; "pubkey", base64 of a minisign public-key file. The feed's package for Linux is looked up
// under "linux-<arch>-binary", then "linux-<arch>" (e.g. "linux-x86_64-binary"); the package is the
// new executable itself or a gzip tar archive holding it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/semver.h"

namespace platform {

struct Update {
  Version current_version;
  Version version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // RFC 3339, as the feed gave it
  std::string target;                   // the platform key that matched; empty for a top-level url
  std::string download_url;
  std::string signature;                // the feed's minisign signature (base64 of the .minisig file)
};

class Updater : public Service {
 public:
  std::string name() const override { return "updater"; }
  // The feed: an Update when the feed's version is greater than the running one, else none
  // (also for a 204 answer). Errors carry the text the user is shown.
  virtual Result<std::optional<Update>> check() = 0;
  // Download, verify against the configured key, install. On Linux the install replaces the running
  // executable atomically and returns; the caller announces it.
  virtual Status download_and_install(const Update& update) = 0;
  static std::unique_ptr<Updater> create();
};

}  // namespace platform
