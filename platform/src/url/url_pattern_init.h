// Processing of a URL-pattern init dictionary: base-URL inheritance and, for URLs, canonicalization.
#pragma once

#include "platform/error.h"
#include "platform/url_pattern.h"

namespace platform::url_detail {

enum class InitType { pattern, url };

Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type);

}  // namespace platform::url_detail
