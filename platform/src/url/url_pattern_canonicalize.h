// Canonicalization of URL-pattern component text through throwaway URLs, so that fixed pattern text is
// encoded the way the URL parser encodes the URLs it is matched against.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform::url_detail {

Result<std::string> canonicalize_protocol(std::string_view value);
Result<std::string> canonicalize_username(std::string_view value);
Result<std::string> canonicalize_password(std::string_view value);
Result<std::string> canonicalize_hostname(std::string_view value);
Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
Result<std::string> canonicalize_port(std::string_view value, std::optional<std::string_view> protocol = {});
Result<std::string> canonicalize_pathname(std::string_view value);
Result<std::string> canonicalize_opaque_pathname(std::string_view value);
Result<std::string> canonicalize_search(std::string_view value);
Result<std::string> canonicalize_hash(std::string_view value);

}  // namespace platform::url_detail
