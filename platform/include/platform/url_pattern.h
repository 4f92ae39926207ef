// A URL-pattern matcher following the WHATWG URL Pattern Standard (https://urlpattern.spec.whatwg.org/).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

// The URLPatternInit dictionary: each component absent or a pattern string.
struct UrlPatternInit {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash, base_url;
};

class UrlPattern {
 public:
  // The constructor-string parser: turns "https://example.com/*?q#h" into an init (components absent
  // where the string does not give them), against an optional base URL.
  static Result<UrlPatternInit> parse_constructor_string(std::string_view input,
                                                         std::optional<std::string_view> base_url = {});
  // Compiles an init into a pattern (absent components become "*" after base-URL inheritance,
  // as the standard's "create" does). Options: ignoreCase.
  static Result<UrlPattern> create(const UrlPatternInit& init, bool ignore_case = false);
  // The constructor-string form in one step.
  static Result<UrlPattern> create(std::string_view input, std::optional<std::string_view> base_url = {},
                                   bool ignore_case = false);

  // test(): whether the URL text (parsed with the URL parser, optionally against a base) matches.
  bool test(std::string_view url, std::optional<std::string_view> base_url = {}) const;
  bool test(const UrlPatternInit& input) const;

  // The compiled components' pattern strings (normalised), as the standard's getters give them.
  const std::string& protocol() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& hostname() const;
  const std::string& port() const;
  const std::string& pathname() const;
  const std::string& search() const;
  const std::string& hash() const;

  UrlPattern(UrlPattern&&) noexcept;
  UrlPattern& operator=(UrlPattern&&) noexcept;
  UrlPattern(const UrlPattern&);
  UrlPattern& operator=(const UrlPattern&);
  ~UrlPattern();

 private:
  struct Impl;
  friend struct UrlPatternAccess;
  explicit UrlPattern(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
