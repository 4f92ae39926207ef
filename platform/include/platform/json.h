// JSON helpers on top of nlohmann::json: strict decoding of outside input and JSON string literals.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

using Json = nlohmann::json;

// Strict decoding: one JSON value, surrounded by nothing but space, tab, LF and CR. A byte-order mark,
// a repeated object key (at any depth), trailing characters or invalid UTF-8 are errors.
Result<Json> parse_json_strict(std::string_view text);

// The JSON string literal of `text`: double quotes around it; '"', '\\' and the control characters
// U+0000..U+001F escaped as JSON requires (\b \f \n \r \t, else \u00XX); every other byte unchanged.
std::string json_string_literal(std::string_view text);

}  // namespace platform
