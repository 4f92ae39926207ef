#include "updater_settings.h"

#include <curl/curl.h>

#include <memory>

namespace platform::updater {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

bool is_https_url(const std::string& text) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return false;
  bool https = std::string_view(scheme) == "https";
  curl_free(scheme);
  return https;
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
