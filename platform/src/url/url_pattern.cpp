#include "platform/url_pattern.h"

#include "platform/url.h"
#include "url_parser.h"
#include "url_pattern_canonicalize.h"
#include "url_pattern_constructor_string.h"
#include "url_pattern_impl.h"
#include "url_pattern_init.h"

namespace platform {

using namespace url_detail;

namespace {

using Values = std::array<std::string, kUrlComponentCount>;

std::array<std::optional<std::string>*, kUrlComponentCount> fields(UrlPatternInit& init) {
  return {&init.protocol, &init.username, &init.password, &init.hostname,
          &init.port,     &init.pathname, &init.search,   &init.hash};
}

bool is_ipv6_pattern(std::string_view hostname) {
  return hostname.starts_with("[") || hostname.starts_with("{[") || hostname.starts_with("\\[");
}

using Components = std::array<Component, kUrlComponentCount>;

std::optional<UrlPatternMatch> match_values(const Components& components, const Values& values) {
  UrlPatternMatch result;
  for (std::size_t i = 0; i < kUrlComponentCount; ++i) {
    auto m = components[i].exec(values[i]);
    if (!m) return std::nullopt;
    result[i] = std::move(*m);
  }
  return result;
}

bool test_values(const Components& components, const Values& values) {
  for (std::size_t i = 0; i < kUrlComponentCount; ++i) {
    if (!components[i].matches(values[i])) return false;
  }
  return true;
}

std::optional<Values> values_of_url(std::string_view url_text, std::optional<std::string_view> base_url) {
  std::optional<Url> url;
  if (base_url) {
    url = Url::parse(url_text, *base_url);
  } else {
    url = Url::parse(url_text);
  }
  if (!url) return std::nullopt;
  return Values{url->scheme(),
                url->username(),
                url->password(),
                url->host().value_or(""),
                url->port() ? std::to_string(*url->port()) : std::string(),
                url->path(),
                url->query().value_or(""),
                url->fragment().value_or("")};
}

std::optional<Values> values_of_init(const UrlPatternInit& input) {
  auto processed = process_init(input, InitType::url);
  if (!processed) return std::nullopt;
  Values values;
  auto f = fields(*processed);
  for (std::size_t i = 0; i < kUrlComponentCount; ++i) values[i] = f[i]->value_or("");
  return values;
}

}  // namespace

UrlPattern::UrlPattern(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
UrlPattern::UrlPattern(UrlPattern&&) noexcept = default;
UrlPattern& UrlPattern::operator=(UrlPattern&&) noexcept = default;
UrlPattern::UrlPattern(const UrlPattern& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
UrlPattern& UrlPattern::operator=(const UrlPattern& other) {
  if (this != &other) impl_ = std::make_unique<Impl>(*other.impl_);
  return *this;
}
UrlPattern::~UrlPattern() = default;

Result<UrlPatternInit> UrlPattern::parse_constructor_string(std::string_view input,
                                                           std::optional<std::string_view> base_url) {
  auto init = url_detail::parse_constructor_string(input);
  if (!init) return init;
  if (!base_url && !init->protocol) return fail("invalid URL pattern: \"" + std::string(input) + "\" has no scheme and no base URL");
  if (base_url) init->base_url = std::string(*base_url);
  return init;
}

Result<UrlPattern> UrlPattern::create(std::string_view input, std::optional<std::string_view> base_url,
                                      bool ignore_case) {
  auto init = parse_constructor_string(input, base_url);
  if (!init) return std::unexpected(init.error());
  return create(*init, ignore_case);
}

Result<UrlPattern> UrlPattern::create(const UrlPatternInit& init, bool ignore_case) {
  auto processed = process_init(init, InitType::pattern);
  if (!processed) return std::unexpected(processed.error());
  for (auto* field : fields(*processed)) {
    if (!*field) *field = "*";
  }
  if (is_special_scheme(*processed->protocol) &&
      *processed->port == std::to_string(default_port(*processed->protocol))) {
    processed->port = "";
  }
  auto impl = std::make_unique<Impl>();
  auto& c = impl->components;
  const PatternOptions options_with_case{"", "", ignore_case};
  const PatternOptions pathname_with_case{"/", "/", ignore_case};
  struct Step {
    UrlComponent which;
    const std::string& value;
    EncodingCallback encode;
    const PatternOptions* options;
  };
  const std::string protocol_text = *processed->protocol;
  auto protocol = Component::compile(protocol_text, canonicalize_protocol, kDefaultOptions);
  if (!protocol) return std::unexpected(protocol.error());
  c[0] = std::move(*protocol);
  const bool special = protocol_matches_special_scheme(c[0]);
  const Step steps[] = {
      {UrlComponent::username, *processed->username, canonicalize_username, &kDefaultOptions},
      {UrlComponent::password, *processed->password, canonicalize_password, &kDefaultOptions},
      {UrlComponent::hostname, *processed->hostname,
       is_ipv6_pattern(*processed->hostname) ? EncodingCallback(canonicalize_ipv6_hostname)
                                             : EncodingCallback(canonicalize_hostname),
       &kHostnameOptions},
      {UrlComponent::port, *processed->port, [](std::string_view v) { return canonicalize_port(v); },
       &kDefaultOptions},
      {UrlComponent::pathname, *processed->pathname,
       special ? EncodingCallback(canonicalize_pathname) : EncodingCallback(canonicalize_opaque_pathname),
       special ? &pathname_with_case : &options_with_case},
      {UrlComponent::search, *processed->search, canonicalize_search, &options_with_case},
      {UrlComponent::hash, *processed->hash, canonicalize_hash, &options_with_case},
  };
  for (const Step& step : steps) {
    auto component = Component::compile(step.value, step.encode, *step.options);
    if (!component) return std::unexpected(component.error());
    c[static_cast<std::size_t>(step.which)] = std::move(*component);
  }
  return UrlPattern(std::move(impl));
}

bool UrlPattern::test(std::string_view url, std::optional<std::string_view> base_url) const {
  const auto values = values_of_url(url, base_url);
  return values && test_values(impl_->components, *values);
}

bool UrlPattern::test(const UrlPatternInit& input) const {
  const auto values = values_of_init(input);
  return values && test_values(impl_->components, *values);
}

const std::string& UrlPattern::protocol() const { return impl_->components[0].pattern_string; }
const std::string& UrlPattern::username() const { return impl_->components[1].pattern_string; }
const std::string& UrlPattern::password() const { return impl_->components[2].pattern_string; }
const std::string& UrlPattern::hostname() const { return impl_->components[3].pattern_string; }
const std::string& UrlPattern::port() const { return impl_->components[4].pattern_string; }
const std::string& UrlPattern::pathname() const { return impl_->components[5].pattern_string; }
const std::string& UrlPattern::search() const { return impl_->components[6].pattern_string; }
const std::string& UrlPattern::hash() const { return impl_->components[7].pattern_string; }

Result<std::optional<UrlPatternMatch>> UrlPatternAccess::exec(const UrlPattern& pattern, const UrlPatternInit& input,
                                                              std::optional<std::string_view> base_url) {
  if (base_url) return fail("a base URL cannot go with an init dictionary");
  const auto values = values_of_init(input);
  if (!values) return std::optional<UrlPatternMatch>();
  return match_values(pattern.impl_->components, *values);
}

std::optional<UrlPatternMatch> UrlPatternAccess::exec(const UrlPattern& pattern, std::string_view url,
                                                      std::optional<std::string_view> base_url) {
  const auto values = values_of_url(url, base_url);
  if (!values) return std::nullopt;
  return match_values(pattern.impl_->components, *values);
}

}  // namespace platform
