#include "url_pattern_component.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace platform::url_detail {

namespace {

// Rewrites the ECMAScript ("v" flag) expressions that URL patterns produce into ICU's dialect: "[^]"
// and "[]", ASCII-only \d and \w, set operations on single characters; and rejects the escapes that
// the "v" flag forbids.
std::optional<std::string> to_icu_regexp(std::string_view js) {
  std::string out;
  out.reserve(js.size() + 16);
  int class_depth = 0;  // classes nest, as with the "v" flag
  for (std::size_t i = 0; i < js.size(); ++i) {
    const char c = js[i];
    if (c == '\\') {
      if (i + 1 >= js.size()) return std::nullopt;
      const char x = js[++i];
      const bool letter = (x >= 'a' && x <= 'z') || (x >= 'A' && x <= 'Z');
      if (letter && std::string_view("bBdDwWsSfnrtvcxukpP").find(x) == std::string_view::npos) return std::nullopt;
      if (x == 'd') {
        out += "[0-9]";
      } else if (x == 'w') {
        out += "[a-zA-Z0-9_]";
      } else if (x == 'D') {
        out += "[^0-9]";
      } else if (x == 'W') {
        out += "[^a-zA-Z0-9_]";
      } else {
        out.push_back('\\');
        out.push_back(x);
      }
      continue;
    }
    if (class_depth > 0) {
      if (c == ']') --class_depth;
      if (c == '[') ++class_depth;
      out.push_back(c);
      // ICU wants a set on both sides of a set operator; a single character becomes one.
      if ((c == '-' || c == '&') && i + 2 < js.size() && js[i + 1] == c && js[i + 2] != '[' && js[i + 2] != '\\') {
        out.push_back(c);
        out += '[';
        out.push_back(js[i + 2]);
        out += ']';
        i += 2;
      }
      continue;
    }
    if (c == '[') {
      if (js.substr(i, 3) == "[^]") {
        out += "[\\s\\S]";
        i += 2;
        continue;
      }
      if (js.substr(i, 2) == "[]") {
        out += "(?!)";
        i += 1;
        continue;
      }
      class_depth = 1;
      out.push_back(c);
      if (i + 1 < js.size() && js[i + 1] == '^') out.push_back(js[++i]);
      continue;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace

Result<Component> Component::compile(std::string_view input, const EncodingCallback& encode,
                                     const PatternOptions& options) {
  auto parts = parse_pattern_string(input, options, encode);
  if (!parts) return std::unexpected(parts.error());
  Component component;
  const auto regexp = to_icu_regexp(generate_regexp(*parts, options, component.names));
  if (!regexp) return fail("invalid URL pattern: bad regular expression in \"" + std::string(input) + "\"");
  UErrorCode status = U_ZERO_ERROR;
  UParseError parse_error{};
  const uint32_t flags = options.ignore_case ? UREGEX_CASE_INSENSITIVE : 0;
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
      icu::UnicodeString::fromUTF8(icu::StringPiece(regexp->data(), static_cast<int32_t>(regexp->size()))), flags,
      parse_error, status));
  if (U_FAILURE(status) || !compiled) return fail("invalid URL pattern: bad regular expression in \"" + std::string(input) + "\"");
  component.regexp = std::move(compiled);
  component.pattern_string = generate_pattern_string(*parts, options);
  component.has_regexp_groups =
      std::any_of(parts->begin(), parts->end(), [](const Part& p) { return p.type == PartType::regexp; });
  return component;
}

namespace {
constexpr int32_t kMatchTimeLimitSteps = 1000;  // ICU's steps, roughly milliseconds

std::unique_ptr<icu::RegexMatcher> run_matcher(const icu::RegexPattern& pattern, const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
  if (U_FAILURE(status) || !matcher) return nullptr;
  // A pattern's own regular expression could backtrack for ages on a crafted URL; such a URL does not match.
  matcher->setTimeLimit(kMatchTimeLimitSteps, status);
  if (!matcher->matches(status) || U_FAILURE(status)) return nullptr;
  return matcher;
}
}  // namespace

bool Component::matches(std::string_view input) const {
  if (!regexp) return false;
  const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(input.data(), static_cast<int32_t>(input.size())));
  return run_matcher(*regexp, text) != nullptr;
}

std::optional<ComponentMatch> Component::exec(std::string_view input) const {
  if (!regexp) return std::nullopt;
  const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(input.data(), static_cast<int32_t>(input.size())));
  auto matcher = run_matcher(*regexp, text);
  if (!matcher) return std::nullopt;
  ComponentMatch result{std::string(input), {}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    UErrorCode status = U_ZERO_ERROR;
    const auto group = static_cast<int32_t>(i + 1);
    if (group > matcher->groupCount() || matcher->start(group, status) < 0 || U_FAILURE(status)) {
      result.groups.emplace_back(names[i], std::nullopt);
      continue;
    }
    std::string value;
    matcher->group(group, status).toUTF8String(value);
    result.groups.emplace_back(names[i], std::move(value));
  }
  return result;
}

bool protocol_matches_special_scheme(const Component& protocol) {
  for (const char* scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (protocol.matches(scheme)) return true;
  }
  return false;
}

}  // namespace platform::url_detail
