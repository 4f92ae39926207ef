#include "release_feed.h"

#include <nlohmann/json.hpp>

#include "rfc3339.h"

namespace platform::updater {
namespace {

using Json = nlohmann::json;

std::unexpected<Error> invalid(std::string_view why) {
  return fail("Could not parse the release JSON: " + std::string(why));
}

const Json* member(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

Result<ReleasePackage> read_package(const Json& object, std::string_view where) {
  const Json* url = object.is_object() ? member(object, "url") : nullptr;
  const Json* signature = object.is_object() ? member(object, "signature") : nullptr;
  if (!url || !url->is_string()) return invalid(std::string(where) + " has no `url` text");
  if (!signature || !signature->is_string()) return invalid(std::string(where) + " has no `signature` text");
  return ReleasePackage{url->get<std::string>(), signature->get<std::string>()};
}

const char* os_name() {
#if defined(__linux__)
  return "linux";
#elif defined(_WIN32)
  return "windows";
#else
#error "no update platform key for this system"
#endif
}

const char* arch_name() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#else
#error "no update platform key for this processor"
#endif
}

}  // namespace

Result<ReleaseFeed> parse_release_feed(std::string_view text) {
  Json doc = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return invalid("not a JSON document");
  if (!doc.is_object()) return invalid("not a JSON object");

  ReleaseFeed feed;
  const Json* version = member(doc, "version");
  if (!version) version = member(doc, "name");
  if (!version || !version->is_string()) return invalid("no `version` text");
  std::string_view version_text = version->get_ref<const std::string&>();
  while (version_text.starts_with('v')) version_text.remove_prefix(1);
  auto parsed = Version::parse(version_text);
  if (!parsed) return invalid("`version` is not a semantic version: " + parsed.error().message);
  feed.version = std::move(*parsed);

  if (const Json* notes = member(doc, "notes")) {
    if (!notes->is_string()) return invalid("`notes` is not a text");
    feed.notes = notes->get<std::string>();
  }
  if (const Json* pub_date = member(doc, "pub_date")) {
    if (!pub_date->is_string() || !is_rfc3339_date_time(pub_date->get_ref<const std::string&>())) {
      return invalid("`pub_date` is not an RFC 3339 date and time");
    }
    feed.pub_date = pub_date->get<std::string>();
  }

  if (const Json* platforms = member(doc, "platforms")) {
    if (!platforms->is_object()) return invalid("`platforms` is not an object");
    for (const auto& [key, entry] : platforms->items()) {
      auto package = read_package(entry, "platform `" + key + "`");
      if (!package) return std::unexpected(package.error());
      feed.platforms.emplace(key, std::move(*package));
    }
  } else {
    auto package = read_package(doc, "the release");
    if (!package) return std::unexpected(package.error());
    feed.package = std::move(*package);
  }
  return feed;
}

std::vector<std::string> platform_keys_for(std::string_view os, std::string_view arch) {
  std::string base = std::string(os) + "-" + std::string(arch);
  const char* kind = os == "windows" ? "-nsis" : "-binary";
  return {base + kind, base};
}

std::vector<std::string> platform_keys() { return platform_keys_for(os_name(), arch_name()); }

Result<SelectedPackage> select_package(const ReleaseFeed& feed, const std::vector<std::string>& keys) {
  if (feed.package) return SelectedPackage{"", *feed.package};
  std::string tried;
  for (const auto& key : keys) {
    if (auto it = feed.platforms.find(key); it != feed.platforms.end()) return SelectedPackage{key, it->second};
    tried += (tried.empty() ? "" : ", ") + key;
  }
  return fail("None of the fallback platforms were found in the release's `platforms`: " + tried);
}

}  // namespace platform::updater
