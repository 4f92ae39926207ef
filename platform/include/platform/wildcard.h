// Wildcard patterns for window and web-view labels: '*' any run of characters, '?' one character,
// '[abc]' / '[a-z]' / '[!a-z]' a character class, '\' escapes the next character. A pattern without
// a wildcard character matches only itself.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace platform {

class WildcardPattern {
 public:
  static Result<WildcardPattern> compile(std::string_view pattern);  // error: unclosed class, dangling '\'
  bool matches(std::string_view text) const;
  const std::string& text() const { return text_; }

 private:
  struct Element {
    enum class Kind { literal, any_one, any_run, char_class };
    Kind kind = Kind::literal;
    char32_t literal = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
  };
  bool element_matches(const Element& e, char32_t c) const;

  std::string text_;
  std::vector<Element> elements_;
};

}  // namespace platform
