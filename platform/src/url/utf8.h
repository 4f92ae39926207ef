// UTF-8 helpers shared by the URL and URL-pattern parsers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::url_detail {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point at `pos`, advancing `pos`. Malformed sequences yield U+FFFD and consume one byte
// (or the longest maximal subpart, as the Encoding Standard's decoder does).
char32_t decode_utf8(std::string_view s, std::size_t& pos);

void append_utf8(std::string& out, char32_t cp);

bool is_valid_utf8(std::string_view s);

// Replaces every malformed sequence with U+FFFD, so later stages only see scalar values.
std::string sanitize_utf8(std::string_view s);

}  // namespace platform::url_detail
