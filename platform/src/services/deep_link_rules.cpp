#include "deep_link_rules.h"

#include <algorithm>

namespace platform::services {
namespace {

bool is_scheme(const std::string& text) {
  if (text.empty() || !((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'))) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
  });
}

}  // namespace

std::vector<std::string> deep_link_schemes(const Json& plugin_settings) {
  std::vector<std::string> schemes;
  if (!plugin_settings.is_object()) return schemes;
  auto desktop = plugin_settings.find("desktop");
  if (desktop == plugin_settings.end() || !desktop->is_object()) return schemes;
  auto list = desktop->find("schemes");
  if (list == desktop->end()) return schemes;
  auto take = [&](const Json& value) {
    if (value.is_string() && is_scheme(value.get<std::string>())) schemes.push_back(value.get<std::string>());
  };
  if (list->is_array())
    for (const auto& value : *list) take(value);
  else
    take(*list);
  return schemes;
}

std::optional<Url> deep_link_from_args(const std::vector<std::string>& args, const std::vector<std::string>& schemes) {
  if (args.size() != 2) return std::nullopt;
  auto url = Url::parse(args[1]);
  if (!url) return std::nullopt;
  if (std::find(schemes.begin(), schemes.end(), url->scheme()) == schemes.end()) return std::nullopt;
  return url;
}

Json deep_link_payload(const std::vector<Url>& links) {
  Json payload = Json::array();
  for (const auto& link : links) payload.push_back(link.href());
  return payload;
}

}  // namespace platform::services
