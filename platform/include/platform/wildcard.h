// Wildcard patterns for window and web-view labels: '*' any run of characters, '?' one character,
// '[abc]' / '[a-z]' / '[!a-z]' a character class, '\' escapes the next character. A pattern without
// a wildcard character matches only itself.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

class WildcardPattern {
 public:
  static Result<WildcardPattern> compile(std::string_view pattern);  // error: unclosed class, dangling '\'
  bool matches(std::string_view text) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::string compiled_;  // the implementation's own form
};

}  // namespace platform
