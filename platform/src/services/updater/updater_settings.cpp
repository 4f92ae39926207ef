#include "updater_settings.h"

#include "platform/url.h"

namespace platform::updater {
namespace {

bool is_https_url(const std::string& text) {
  auto url = Url::parse(text);
  return url && url->scheme() == "https";
}

}  // namespace

Result<UpdaterSettings> read_updater_settings(const Json& settings) {
  UpdaterSettings out;
  const Json* endpoints = nullptr;
  if (settings.is_object()) {
    if (auto it = settings.find("endpoints"); it != settings.end() && !it->is_null()) endpoints = &*it;
  }
  if (!endpoints || (endpoints->is_array() && endpoints->empty())) return fail(std::string(kNoEndpoints));
  if (!endpoints->is_array()) return fail("The updater's `endpoints` setting must be a list of URLs.");
  for (const auto& endpoint : *endpoints) {
    if (!endpoint.is_string()) return fail("The updater's `endpoints` setting must be a list of URLs.");
    const auto& url = endpoint.get_ref<const std::string&>();
    if (!is_https_url(url)) return fail(std::string(kInsecureEndpoint));
    out.endpoints.push_back(url);
  }
  auto pubkey = settings.find("pubkey");
  if (pubkey == settings.end() || !pubkey->is_string()) return fail("The updater's `pubkey` setting is missing.");
  out.pubkey = pubkey->get<std::string>();
  return out;
}

}  // namespace platform::updater
