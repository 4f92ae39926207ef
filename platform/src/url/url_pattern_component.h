// One compiled URL-pattern component: its pattern string and the regular expression that matches it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "url_pattern_parts.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace platform::url_detail {

struct ComponentMatch {
  std::string input;
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;  // absent when not taking part
};

struct Component {
  std::string pattern_string;
  std::shared_ptr<const icu::RegexPattern> regexp;  // immutable once compiled, so copies may share it
  std::vector<std::string> names;
  bool has_regexp_groups = false;

  static Result<Component> compile(std::string_view input, const EncodingCallback& encode,
                                   const PatternOptions& options);
  bool matches(std::string_view input) const;
  std::optional<ComponentMatch> exec(std::string_view input) const;
};

inline const PatternOptions kDefaultOptions{};
inline const PatternOptions kHostnameOptions{".", "", false};
inline const PatternOptions kPathnameOptions{"/", "/", false};

bool protocol_matches_special_scheme(const Component& protocol);

}  // namespace platform::url_detail
