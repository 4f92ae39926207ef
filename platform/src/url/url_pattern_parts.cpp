#include "url_pattern_parts.h"

#include <algorithm>
#include <optional>

#include "url_pattern_tokenizer.h"
#include "utf8.h"

namespace platform::url_detail {

namespace {

constexpr std::string_view kFullWildcard = ".*";

std::string escape_regexp_string(std::string_view input) {
  std::string out;
  for (char c : input) {
    if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string segment_wildcard_regexp(const PatternOptions& options) {
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

std::string modifier_string(PartModifier m) {
  switch (m) {
    case PartModifier::optional: return "?";
    case PartModifier::zero_or_more: return "*";
    case PartModifier::one_or_more: return "+";
    case PartModifier::none: break;
  }
  return "";
}

char32_t first_code_point(std::string_view s) {
  std::size_t pos = 0;
  return s.empty() ? 0 : decode_utf8(s, pos);
}

char32_t last_code_point(std::string_view s) {
  if (s.empty()) return 0;
  std::size_t start = s.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  return decode_utf8(s, start);
}

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

struct PatternParser {
  std::vector<Token> tokens;
  const PatternOptions& options;
  const EncodingCallback& encode;
  std::string segment_wildcard;
  std::vector<Part> parts;
  std::string pending_fixed_value;
  std::size_t index = 0;
  int next_numeric_name = 0;
  std::optional<Error> error;

  const Token* try_consume(TokenType type) {
    if (index >= tokens.size() || tokens[index].type != type) return nullptr;
    return &tokens[index++];
  }
  const Token* try_consume_modifier() {
    if (auto* t = try_consume(TokenType::other_modifier)) return t;
    return try_consume(TokenType::asterisk);
  }
  const Token* try_consume_regexp_or_wildcard(const Token* name) {
    const Token* t = try_consume(TokenType::regexp);
    if (name == nullptr && t == nullptr) t = try_consume(TokenType::asterisk);
    return t;
  }
  std::string consume_text() {
    std::string result;
    for (;;) {
      const Token* t = try_consume(TokenType::character);
      if (t == nullptr) t = try_consume(TokenType::escaped_char);
      if (t == nullptr) break;
      result += t->value;
    }
    return result;
  }
  bool encode_into(std::string_view input, std::string& out) {
    auto r = encode(input);
    if (!r) {
      error = r.error();
      return false;
    }
    out = std::move(*r);
    return true;
  }
  bool maybe_add_part_from_pending() {
    if (pending_fixed_value.empty()) return true;
    std::string encoded;
    if (!encode_into(pending_fixed_value, encoded)) return false;
    pending_fixed_value.clear();
    parts.push_back(Part{PartType::fixed_text, std::move(encoded), PartModifier::none, {}, {}, {}});
    return true;
  }

  bool add_part(const std::string& prefix, const Token* name_token, const Token* regexp_or_wildcard,
                const std::string& suffix, const Token* modifier_token) {
    PartModifier modifier = PartModifier::none;
    if (modifier_token != nullptr) {
      modifier = modifier_token->value == "?"   ? PartModifier::optional
                 : modifier_token->value == "*" ? PartModifier::zero_or_more
                                                : PartModifier::one_or_more;
    }
    if (name_token == nullptr && regexp_or_wildcard == nullptr && modifier == PartModifier::none) {
      pending_fixed_value += prefix;
      return true;
    }
    if (!maybe_add_part_from_pending()) return false;
    if (name_token == nullptr && regexp_or_wildcard == nullptr) {
      if (prefix.empty()) return true;
      std::string encoded;
      if (!encode_into(prefix, encoded)) return false;
      parts.push_back(Part{PartType::fixed_text, std::move(encoded), modifier, {}, {}, {}});
      return true;
    }
    std::string regexp_value;
    if (regexp_or_wildcard == nullptr) {
      regexp_value = segment_wildcard;
    } else if (regexp_or_wildcard->type == TokenType::asterisk) {
      regexp_value = kFullWildcard;
    } else {
      regexp_value = regexp_or_wildcard->value;
    }
    PartType type = PartType::regexp;
    if (regexp_value == segment_wildcard) {
      type = PartType::segment_wildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcard) {
      type = PartType::full_wildcard;
      regexp_value.clear();
    }
    std::string name;
    if (name_token != nullptr) {
      name = name_token->value;
    } else {
      name = std::to_string(next_numeric_name++);
    }
    if (std::any_of(parts.begin(), parts.end(), [&](const Part& p) { return p.name == name; })) {
      error = Error{"invalid URL pattern: duplicate group name \"" + name + "\""};
      return false;
    }
    std::string encoded_prefix, encoded_suffix;
    if (!encode_into(prefix, encoded_prefix) || !encode_into(suffix, encoded_suffix)) return false;
    parts.push_back(Part{type, std::move(regexp_value), modifier, std::move(name), std::move(encoded_prefix),
                         std::move(encoded_suffix)});
    return true;
  }

  bool run() {
    while (index < tokens.size()) {
      const Token* char_token = try_consume(TokenType::character);
      const Token* name_token = try_consume(TokenType::name);
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token != nullptr || regexp_or_wildcard != nullptr) {
        std::string prefix = char_token != nullptr ? char_token->value : "";
        if (!prefix.empty() && prefix != options.prefix) {
          pending_fixed_value += prefix;
          prefix.clear();
        }
        if (!maybe_add_part_from_pending()) return false;
        const Token* modifier = try_consume_modifier();
        if (!add_part(prefix, name_token, regexp_or_wildcard, "", modifier)) return false;
        continue;
      }
      const Token* fixed = char_token != nullptr ? char_token : try_consume(TokenType::escaped_char);
      if (fixed != nullptr) {
        pending_fixed_value += fixed->value;
        continue;
      }
      if (try_consume(TokenType::open) != nullptr) {
        const std::string prefix = consume_text();
        const Token* inner_name = try_consume(TokenType::name);
        const Token* inner_regexp = try_consume_regexp_or_wildcard(inner_name);
        const std::string suffix = consume_text();
        if (try_consume(TokenType::close) == nullptr) {
          error = Error{"invalid URL pattern: expected '}'"};
          return false;
        }
        const Token* modifier = try_consume_modifier();
        if (!add_part(prefix, inner_name, inner_regexp, suffix, modifier)) return false;
        continue;
      }
      if (!maybe_add_part_from_pending()) return false;
      if (try_consume(TokenType::end) == nullptr) {
        error = Error{"invalid URL pattern: unexpected token"};
        return false;
      }
    }
    return true;
  }
};

}  // namespace

std::string escape_pattern_string(std::string_view input) {
  std::string out;
  for (char c : input) {
    if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const PatternOptions& options,
                                               const EncodingCallback& encode) {
  auto tokens = tokenize(input, TokenizePolicy::strict);
  if (!tokens) return std::unexpected(tokens.error());
  PatternParser parser{std::move(*tokens), options, encode, segment_wildcard_regexp(options), {}, {}, 0, 0, {}};
  if (!parser.run()) return std::unexpected(parser.error.value_or(Error{"invalid URL pattern"}));
  return std::move(parser.parts);
}

std::string generate_regexp(const std::vector<Part>& parts, const PatternOptions& options,
                            std::vector<std::string>& names) {
  std::string result = "^";
  for (const Part& part : parts) {
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        result += escape_regexp_string(part.value);
      } else {
        result += "(?:" + escape_regexp_string(part.value) + ")" + modifier_string(part.modifier);
      }
      continue;
    }
    names.push_back(part.name);
    std::string value = part.value;
    if (part.type == PartType::segment_wildcard) value = segment_wildcard_regexp(options);
    if (part.type == PartType::full_wildcard) value = kFullWildcard;
    const bool single = part.modifier == PartModifier::none || part.modifier == PartModifier::optional;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) {
        result += "(" + value + ")" + modifier_string(part.modifier);
      } else {
        result += "((?:" + value + ")" + modifier_string(part.modifier) + ")";
      }
      continue;
    }
    const std::string prefix = escape_regexp_string(part.prefix), suffix = escape_regexp_string(part.suffix);
    if (single) {
      result += "(?:" + prefix + "(" + value + ")" + suffix + ")" + modifier_string(part.modifier);
      continue;
    }
    result += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" + suffix + ")";
    if (part.modifier == PartModifier::zero_or_more) result += "?";
  }
  result += "$";
  return result;
}

std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
    const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        result += escape_pattern_string(part.value);
      } else {
        result += "{" + escape_pattern_string(part.value) + "}" + modifier_string(part.modifier);
      }
      continue;
    }
    const bool custom_name = !is_ascii_digit(first_code_point(part.name));
    bool needs_grouping = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
        part.modifier == PartModifier::none && next != nullptr && next->prefix.empty() && next->suffix.empty()) {
      if (next->type == PartType::fixed_text) {
        needs_grouping = is_valid_name_code_point(first_code_point(next->value), false);
      } else {
        needs_grouping = is_ascii_digit(first_code_point(next->name));
      }
    }
    if (!needs_grouping && part.prefix.empty() && previous != nullptr && previous->type == PartType::fixed_text &&
        !options.prefix.empty() && last_code_point(previous->value) == first_code_point(options.prefix)) {
      needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PartType::regexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::segment_wildcard && !custom_name) {
      result += "(" + segment_wildcard_regexp(options) + ")";
    } else if (part.type == PartType::full_wildcard) {
      if (!custom_name && (previous == nullptr || previous->type == PartType::fixed_text ||
                           previous->modifier != PartModifier::none || needs_grouping || !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(" + std::string(kFullWildcard) + ")";
      }
    }
    if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false)) {
      result += "\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier_string(part.modifier);
  }
  return result;
}

}  // namespace platform::url_detail
