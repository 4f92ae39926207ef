// The URL-pattern pattern-string parser, and the two things made from its part list: the regular
// expression that matches a component and the normalised pattern string.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform::url_detail {

enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class PartModifier { none, optional, zero_or_more, one_or_more };

struct Part {
  PartType type;
  std::string value;
  PartModifier modifier = PartModifier::none;
  std::string name, prefix, suffix;
};

struct PatternOptions {
  std::string delimiter;  // one code point or empty
  std::string prefix;     // one code point or empty
  bool ignore_case = false;
};

using EncodingCallback = std::function<Result<std::string>(std::string_view)>;

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const PatternOptions& options,
                                               const EncodingCallback& encode);

// The regular expression (ECMAScript syntax, anchored) and the group names in order.
std::string generate_regexp(const std::vector<Part>& parts, const PatternOptions& options,
                            std::vector<std::string>& names);
std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options);

std::string escape_pattern_string(std::string_view input);

}  // namespace platform::url_detail
