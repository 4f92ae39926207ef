// The deep-link service's rules: which schemes it serves and which command lines carry a link.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/url.h"

namespace platform::services {

// The schemes of the "deep-link" settings ({"desktop": {"schemes": [...]}}; a single text is taken as
// one scheme). Entries that are not valid URL schemes are left out: they could not be registered.
std::vector<std::string> deep_link_schemes(const Json& plugin_settings);

// A link only when the list is exactly the program path and one URL whose scheme (as the URL parser
// lowers it) is one of `schemes`.
std::optional<Url> deep_link_from_args(const std::vector<std::string>& args, const std::vector<std::string>& schemes);

// The payload of the new-link event: a JSON array of the links' texts.
Json deep_link_payload(const std::vector<Url>& links);

}  // namespace platform::services
