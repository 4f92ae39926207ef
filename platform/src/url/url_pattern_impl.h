// The compiled form of a UrlPattern, and full match results (the groups of every component).
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/url_pattern.h"
#include "url_pattern_component.h"

namespace platform {

enum class UrlComponent { protocol, username, password, hostname, port, pathname, search, hash };
inline constexpr std::size_t kUrlComponentCount = 8;

struct UrlPattern::Impl {
  std::array<url_detail::Component, kUrlComponentCount> components;
};

using UrlPatternMatch = std::array<url_detail::ComponentMatch, kUrlComponentCount>;

struct UrlPatternAccess {
  static const UrlPattern::Impl& impl(const UrlPattern& p) { return *p.impl_; }
  // The standard's exec: nullopt when the input does not match (or is not a URL); an error when an
  // init is given together with a base URL.
  static Result<std::optional<UrlPatternMatch>> exec(const UrlPattern& pattern, const UrlPatternInit& input,
                                                     std::optional<std::string_view> base_url = {});
  static std::optional<UrlPatternMatch> exec(const UrlPattern& pattern, std::string_view url,
                                             std::optional<std::string_view> base_url = {});
};

}  // namespace platform
