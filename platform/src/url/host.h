// The URL Standard's host parser: domains (through UTS #46), IPv4, IPv6 and opaque hosts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::url_detail {

// Parses `input` (UTF-8) and returns the serialized host, or nullopt on failure.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

// Domain to ASCII with beStrict = false; nullopt on failure.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace platform::url_detail
