// The URL-pattern tokenizer: splits a pattern string into tokens.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform::url_detail {

enum class TokenType { open, close, regexp, name, character, escaped_char, other_modifier, asterisk, end, invalid_char };

struct Token {
  TokenType type;
  std::size_t index;  // byte offset of the token in the input
  std::string value;
};

enum class TokenizePolicy { strict, lenient };

Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy);

bool is_valid_name_code_point(char32_t cp, bool first);

}  // namespace platform::url_detail
