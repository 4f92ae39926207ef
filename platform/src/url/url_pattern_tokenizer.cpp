#include "url_pattern_tokenizer.h"

#include <unicode/uchar.h>

#include "utf8.h"

namespace platform::url_detail {

bool is_valid_name_code_point(char32_t cp, bool first) {
  if (cp == '$' || cp == '_') return true;
  if (first) return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ID_START) != 0;
  return cp == 0x200C || cp == 0x200D || u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ID_CONTINUE) != 0;
}

namespace {

struct Tokenizer {
  std::string_view input;
  TokenizePolicy policy;
  std::vector<Token> tokens;
  std::size_t index = 0, next_index = 0;
  char32_t cp = 0;
  bool failed = false;

  void get_next() { cp = decode_utf8(input, next_index); }
  void seek_and_get_next(std::size_t i) {
    next_index = i;
    get_next();
  }
  void add(TokenType type, std::size_t next_pos, std::size_t value_pos, std::size_t value_len) {
    tokens.push_back(Token{type, index, std::string(input.substr(value_pos, value_len))});
    index = next_pos;
  }
  void add(TokenType type, std::size_t next_pos, std::size_t value_pos) {
    add(type, next_pos, value_pos, next_pos - value_pos);
  }
  void add(TokenType type) { add(type, next_index, index); }
  void error(std::size_t next_pos, std::size_t value_pos) {
    if (policy == TokenizePolicy::strict) {
      failed = true;
      return;
    }
    add(TokenType::invalid_char, next_pos, value_pos);
  }

  void run() {
    const std::size_t size = input.size();
    while (index < size && !failed) {
      seek_and_get_next(index);
      if (cp == '*') {
        add(TokenType::asterisk);
      } else if (cp == '+' || cp == '?') {
        add(TokenType::other_modifier);
      } else if (cp == '\\') {
        if (index == size - 1) {
          error(next_index, index);
          continue;
        }
        const std::size_t escaped_index = next_index;
        get_next();
        add(TokenType::escaped_char, next_index, escaped_index, next_index - escaped_index);
      } else if (cp == '{') {
        add(TokenType::open);
      } else if (cp == '}') {
        add(TokenType::close);
      } else if (cp == ':') {
        std::size_t name_position = next_index;
        const std::size_t name_start = name_position;
        while (name_position < size) {
          seek_and_get_next(name_position);
          if (!is_valid_name_code_point(cp, name_position == name_start)) break;
          name_position = next_index;
        }
        if (name_position <= name_start) {
          error(name_start, index);
          continue;
        }
        add(TokenType::name, name_position, name_start);
      } else if (cp == '(') {
        regexp();
      } else {
        add(TokenType::character);
      }
    }
    if (!failed) add(TokenType::end, index, index);
  }

  void regexp() {
    const std::size_t size = input.size();
    int depth = 1;
    std::size_t position = next_index;
    const std::size_t start = position;
    bool bad = false;
    while (position < size) {
      seek_and_get_next(position);
      if (cp >= 0x80 || (position == start && cp == '?')) {
        bad = true;
        break;
      }
      if (cp == '\\') {
        if (position == size - 1) {
          bad = true;
          break;
        }
        get_next();
        if (cp >= 0x80) {
          bad = true;
          break;
        }
        position = next_index;
        continue;
      }
      if (cp == ')') {
        --depth;
        if (depth == 0) {
          position = next_index;
          break;
        }
      } else if (cp == '(') {
        ++depth;
        if (position == size - 1) {
          bad = true;
          break;
        }
        const std::size_t temporary = next_index;
        get_next();
        if (cp != '?') {  // only non-capturing or look-around groups may nest
          bad = true;
          break;
        }
        next_index = temporary;
      }
      position = next_index;
    }
    if (bad || depth != 0 || position - start - 1 == 0) {
      error(start, index);
      return;
    }
    add(TokenType::regexp, position, start, position - start - 1);
  }
};

}  // namespace

Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy) {
  Tokenizer t{input, policy, {}};
  t.run();
  if (t.failed) return fail("invalid URL pattern: cannot tokenize");
  return std::move(t.tokens);
}

}  // namespace platform::url_detail
