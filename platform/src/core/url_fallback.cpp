// Built only while the URL library is missing from the tree: patterns that never match, so the
// access check refuses every remote call. Removed from the build as soon as platform_url exists.
#include "platform/url.h"
#include "platform/url_pattern.h"
#include "platform/wildcard.h"

namespace platform {

struct UrlParser {
  static Url make(std::string_view input) {
    Url url;
    url.href_ = std::string(input);
    return url;
  }
};
std::optional<Url> Url::parse(std::string_view input, const Url*) {
  if (input.find(':') == std::string_view::npos) return std::nullopt;
  return UrlParser::make(input);
}

struct UrlPattern::Impl {
  std::string empty;
};
UrlPattern::UrlPattern(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
UrlPattern::UrlPattern(UrlPattern&&) noexcept = default;
UrlPattern& UrlPattern::operator=(UrlPattern&&) noexcept = default;
UrlPattern::UrlPattern(const UrlPattern&) : impl_(std::make_unique<Impl>()) {}
UrlPattern& UrlPattern::operator=(const UrlPattern&) { return *this; }
UrlPattern::~UrlPattern() = default;
Result<UrlPatternInit> UrlPattern::parse_constructor_string(std::string_view, std::optional<std::string_view>) {
  return UrlPatternInit{};
}
Result<UrlPattern> UrlPattern::create(const UrlPatternInit&, bool) { return UrlPattern(std::make_unique<Impl>()); }
bool UrlPattern::test(std::string_view, std::optional<std::string_view>) const { return false; }

Result<WildcardPattern> WildcardPattern::compile(std::string_view pattern) {
  WildcardPattern p;
  p.text_ = std::string(pattern);
  return p;
}
bool WildcardPattern::matches(std::string_view text) const { return text == text_; }

}  // namespace platform
