#include "url_pattern_canonicalize.h"

#include "percent_encode.h"
#include "url_parser.h"

namespace platform::url_detail {

namespace {
using State = UrlParser::State;

std::unexpected<Error> invalid(std::string_view what, std::string_view value) {
  return fail("invalid URL pattern: bad " + std::string(what) + " \"" + std::string(value) + "\"");
}
}  // namespace

Result<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  auto url = Url::parse(std::string(value) + "://dummy.invalid/");
  if (!url) return invalid("protocol", value);
  return url->scheme();
}

Result<std::string> canonicalize_username(std::string_view value) {
  std::string out;
  append_encoded(out, value, kUserinfoSet);
  return out;
}

Result<std::string> canonicalize_password(std::string_view value) { return canonicalize_username(value); }

Result<std::string> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  // Hosts are read as a special URL's host would be: domains through IDNA, IPv4 and IPv6 normalised.
  Url url = UrlParser::empty_url();
  UrlParser::set_scheme(url, "https");
  if (!UrlParser::run(value, nullptr, url, State::hostname)) return invalid("hostname", value);
  return url.host().value_or(std::string());
}

Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string out;
  for (char c : value) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '[' && c != ']' && c != ':') return invalid("IPv6 hostname", value);
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  }
  return out;
}

Result<std::string> canonicalize_port(std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  Url url = UrlParser::empty_url();
  if (protocol) UrlParser::set_scheme(url, std::string(*protocol));
  if (!UrlParser::run(value, nullptr, url, State::port)) return invalid("port", value);
  return url.port() ? std::to_string(*url.port()) : std::string();
}

Result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leading_slash = value.front() == '/';
  const std::string modified = leading_slash ? std::string(value) : "/-" + std::string(value);
  Url url = UrlParser::empty_url();
  if (!UrlParser::run(modified, nullptr, url, State::path_start)) return invalid("pathname", value);
  std::string result = UrlParser::raw_path(url);
  if (!leading_slash) result.erase(0, 2);
  return result;
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = UrlParser::empty_url();
  UrlParser::set_opaque_path(url);
  if (!UrlParser::run(value, nullptr, url, State::opaque_path)) return invalid("pathname", value);
  return UrlParser::raw_path(url);
}

Result<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = UrlParser::empty_url();
  UrlParser::set_empty_query(url);
  if (!UrlParser::run(value, nullptr, url, State::query)) return invalid("search", value);
  return url.query().value_or(std::string());
}

Result<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = UrlParser::empty_url();
  UrlParser::set_empty_fragment(url);
  if (!UrlParser::run(value, nullptr, url, State::fragment)) return invalid("hash", value);
  return url.fragment().value_or(std::string());
}

}  // namespace platform::url_detail
