// Built only while the URL-pattern matcher is missing from the tree: patterns that never match, so
// the access check refuses every remote call.
#include "platform/url_pattern.h"

namespace platform {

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

}  // namespace platform
