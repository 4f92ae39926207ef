// The URL-pattern constructor-string parser: "https://example.com/*" into its components.
#pragma once

#include <string_view>

#include "platform/error.h"
#include "platform/url_pattern.h"

namespace platform::url_detail {

Result<UrlPatternInit> parse_constructor_string(std::string_view input);

}  // namespace platform::url_detail
