// SemVer 2.0.0 parsing and precedence.
#include "platform/semver.h"

#include <charconv>

namespace platform {
namespace {

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

Result<std::uint64_t> parse_number(std::string_view s, std::string_view text) {
  if (!is_digits(s)) return fail("invalid version \"" + std::string(text) + "\": expected a number");
  if (s.size() > 1 && s[0] == '0')
    return fail("invalid version \"" + std::string(text) + "\": leading zero in a number");
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size())
    return fail("invalid version \"" + std::string(text) + "\": number too large");
  return v;
}

Result<std::vector<std::string>> parse_identifiers(std::string_view s, std::string_view text,
                                                   bool numeric_rules) {
  std::vector<std::string> out;
  while (true) {
    auto dot = s.find('.');
    auto id = s.substr(0, dot);
    if (id.empty()) return fail("invalid version \"" + std::string(text) + "\": empty identifier");
    for (char c : id)
      if (!is_identifier_char(c))
        return fail("invalid version \"" + std::string(text) + "\": invalid character");
    if (numeric_rules && is_digits(id) && id.size() > 1 && id[0] == '0')
      return fail("invalid version \"" + std::string(text) + "\": leading zero in a pre-release number");
    out.emplace_back(id);
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return out;
}

}  // namespace

Result<Version> Version::parse(std::string_view text) {
  Version v;
  std::string_view rest = text;
  auto plus = rest.find('+');
  if (plus != std::string_view::npos) {
    auto build = parse_identifiers(rest.substr(plus + 1), text, false);
    if (!build) return std::unexpected(build.error());
    v.build = std::move(*build);
    rest = rest.substr(0, plus);
  }
  auto dash = rest.find('-');
  if (dash != std::string_view::npos) {
    auto pre = parse_identifiers(rest.substr(dash + 1), text, true);
    if (!pre) return std::unexpected(pre.error());
    v.pre = std::move(*pre);
    rest = rest.substr(0, dash);
  }
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = rest.find('.');
    if ((i < 2) == (dot == std::string_view::npos))
      return fail("invalid version \"" + std::string(text) + "\": expected major.minor.patch");
    auto n = parse_number(rest.substr(0, dot), text);
    if (!n) return std::unexpected(n.error());
    *fields[i] = *n;
    if (dot != std::string_view::npos) rest.remove_prefix(dot + 1);
  }
  return v;
}

std::string Version::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre.size(); ++i) s += (i == 0 ? "-" : ".") + pre[i];
  for (std::size_t i = 0; i < build.size(); ++i) s += (i == 0 ? "+" : ".") + build[i];
  return s;
}

std::strong_ordering compare_precedence(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A version without pre-release identifiers ranks above one with them.
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() <=> b.pre.empty();
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const auto& x = a.pre[i];
    const auto& y = b.pre[i];
    bool xn = is_digits(x), yn = is_digits(y);
    if (xn && yn) {
      // Numeric identifiers compare by value; without leading zeros, length first is the same.
      if (auto c = x.size() <=> y.size(); c != 0) return c;
      if (auto c = x <=> y; c != 0) return c;
    } else if (xn != yn) {
      return xn ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x <=> y; c != 0) {
      return c;
    }
  }
  return a.pre.size() <=> b.pre.size();
}

bool operator==(const Version& a, const Version& b) {
  return a.major == b.major && a.minor == b.minor && a.patch == b.patch && a.pre == b.pre &&
         a.build == b.build;
}

}  // namespace platform
