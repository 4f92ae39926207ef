#include "url_pattern_init.h"

#include "platform/url.h"
#include "url_parser.h"
#include "url_pattern_canonicalize.h"
#include "url_pattern_parts.h"

namespace platform::url_detail {

namespace {

std::string base_url_string(std::string_view input, InitType type) {
  return type == InitType::pattern ? escape_pattern_string(input) : std::string(input);
}

bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::url || input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// Runs `canonicalize` on a value for URLs; patterns keep their text.
template <class F>
Status process(std::optional<std::string>& slot, std::string value, InitType type, F canonicalize) {
  if (type == InitType::pattern) {
    slot = std::move(value);
    return {};
  }
  auto r = canonicalize(value);
  if (!r) return std::unexpected(r.error());
  slot = std::move(*r);
  return {};
}

}  // namespace

Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type) {
  UrlPatternInit result;
  if (type == InitType::url) {
    result.protocol = result.username = result.password = result.hostname = result.port = result.pathname =
        result.search = result.hash = std::string();
  }
  std::optional<Url> base;
  if (init.base_url) {
    base = Url::parse(*init.base_url);
    if (!base) return fail("invalid URL pattern: bad base URL \"" + *init.base_url + "\"");
    if (!init.protocol) result.protocol = base_url_string(base->scheme(), type);
    if (type != InitType::pattern && !init.protocol && !init.hostname && !init.port && !init.username) {
      result.username = base_url_string(base->username(), type);
    }
    if (type != InitType::pattern && !init.protocol && !init.hostname && !init.port && !init.username &&
        !init.password) {
      result.password = base_url_string(base->password(), type);
    }
    if (!init.protocol && !init.hostname) result.hostname = base_url_string(base->host().value_or(""), type);
    if (!init.protocol && !init.hostname && !init.port) {
      result.port = base->port() ? std::to_string(*base->port()) : std::string();
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname) {
      result.pathname = base_url_string(base->path(), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search) {
      result.search = base_url_string(base->query().value_or(""), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search && !init.hash) {
      result.hash = base_url_string(base->fragment().value_or(""), type);
    }
  }
  if (init.protocol) {
    std::string value = *init.protocol;
    if (!value.empty() && value.back() == ':') value.pop_back();
    if (auto s = process(result.protocol, value, type, canonicalize_protocol); !s) return std::unexpected(s.error());
  }
  if (init.username) {
    if (auto s = process(result.username, *init.username, type, canonicalize_username); !s) {
      return std::unexpected(s.error());
    }
  }
  if (init.password) {
    if (auto s = process(result.password, *init.password, type, canonicalize_password); !s) {
      return std::unexpected(s.error());
    }
  }
  if (init.hostname) {
    if (auto s = process(result.hostname, *init.hostname, type, canonicalize_hostname); !s) {
      return std::unexpected(s.error());
    }
  }
  const std::string protocol = result.protocol.value_or("");
  if (init.port) {
    auto canon = [&](std::string_view v) { return canonicalize_port(v, protocol); };
    if (auto s = process(result.port, *init.port, type, canon); !s) return std::unexpected(s.error());
  }
  if (init.pathname) {
    std::string pathname = *init.pathname;
    if (base && !base->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
      const std::string base_path = base_url_string(base->path(), type);
      const auto slash = base_path.rfind('/');
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    const bool special = protocol.empty() || is_special_scheme(protocol);
    if (auto s = process(result.pathname, pathname, type,
                         special ? canonicalize_pathname : canonicalize_opaque_pathname);
        !s) {
      return std::unexpected(s.error());
    }
  }
  if (init.search) {
    std::string value = *init.search;
    if (!value.empty() && value.front() == '?') value.erase(0, 1);
    if (auto s = process(result.search, value, type, canonicalize_search); !s) return std::unexpected(s.error());
  }
  if (init.hash) {
    std::string value = *init.hash;
    if (!value.empty() && value.front() == '#') value.erase(0, 1);
    if (auto s = process(result.hash, value, type, canonicalize_hash); !s) return std::unexpected(s.error());
  }
  return result;
}

}  // namespace platform::url_detail
