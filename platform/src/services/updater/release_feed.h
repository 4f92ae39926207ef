// The update feed: the release document that the feed URL answers with, and the choice of this
// platform's package in it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/semver.h"

namespace platform::updater {

struct ReleasePackage {
  std::string url;
  std::string signature;  // base64 of the .minisig file text
};

struct ReleaseFeed {
  Version version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  // Either packages by platform key, or one package for every platform.
  std::map<std::string, ReleasePackage, std::less<>> platforms;
  std::optional<ReleasePackage> package;
};

// The release document: `version` (or `name`; leading "v"s dropped), optional `notes` and `pub_date`
// (RFC 3339), and `platforms` or a top-level `url` and `signature`. Takes outside text; fuzz entry point.
Result<ReleaseFeed> parse_release_feed(std::string_view text);

// The platform keys this build looks up, in order: "<os>-<arch>-<installer kind>", then "<os>-<arch>".
// On Linux the installer kind is "binary" (the package is the executable itself, or a gzip tar
// archive holding it): "linux-x86_64-binary", then "linux-x86_64". On Windows it is "nsis" (the
// package is the program's installer): "windows-x86_64-nsis", then "windows-x86_64".
std::vector<std::string> platform_keys();

// The keys for system `os` ("linux", "windows") and processor `arch`.
std::vector<std::string> platform_keys_for(std::string_view os, std::string_view arch);

struct SelectedPackage {
  std::string target;  // the key that matched (empty for a top-level package)
  ReleasePackage package;
};

// The package for the first of `keys` present in the feed; the top-level package when the feed
// has no `platforms`.
Result<SelectedPackage> select_package(const ReleaseFeed& feed, const std::vector<std::string>& keys);

}  // namespace platform::updater
