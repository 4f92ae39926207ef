#include "platform/url.h"

#include "url_parser.h"

namespace platform {

std::string Origin::serialize() const {
  if (opaque) return "null";
  std::string out = scheme + "://" + host;
  if (port) out += ":" + std::to_string(*port);
  return out;
}

std::optional<Url> Url::parse(std::string_view input, const Url* base) {
  Url url;
  if (!UrlParser::run(input, base, url)) return std::nullopt;
  url.serialize();
  return url;
}

std::optional<Url> Url::parse(std::string_view input, std::string_view base) {
  auto base_url = parse(base);
  if (!base_url) return std::nullopt;
  return parse(input, &*base_url);
}

void Url::serialize() {
  href_.clear();
  href_.reserve(scheme_.size() + username_.size() + password_.size() + (host_ ? host_->size() : 0) +
                path_.size() + (query_ ? query_->size() : 0) + (fragment_ ? fragment_->size() : 0) + 16);
  href_ += scheme_;
  href_ += ':';
  if (host_) {
    href_ += "//";
    if (!username_.empty() || !password_.empty()) {
      href_ += username_;
      if (!password_.empty()) {
        href_ += ':';
        href_ += password_;
      }
      href_ += '@';
    }
    href_ += *host_;
    if (port_) {
      href_ += ':';
      href_ += std::to_string(*port_);
    }
  } else if (!opaque_path_ && path_.size() > 1 && path_[0] == '/' && path_[1] == '/') {
    href_ += "/.";  // keeps an empty first segment from reading as a host
  }
  href_ += path_;
  if (query_) {
    href_ += '?';
    href_ += *query_;
  }
  if (fragment_) {
    href_ += '#';
    href_ += *fragment_;
  }
}

std::string Url::scheme() const { return scheme_; }
std::string Url::username() const { return username_; }
std::string Url::password() const { return password_; }
std::optional<std::string> Url::host() const { return host_; }
std::optional<std::uint16_t> Url::port() const { return port_; }
std::string Url::path() const { return path_; }
bool Url::has_opaque_path() const { return opaque_path_; }
std::optional<std::string> Url::query() const { return query_; }
std::optional<std::string> Url::fragment() const { return fragment_; }
bool Url::is_special() const { return is_special_scheme(scheme_); }

std::vector<std::string> Url::path_segments() const {
  std::vector<std::string> segments;
  if (opaque_path_ || path_.empty()) return segments;
  std::size_t start = 1;
  for (;;) {
    const auto slash = path_.find('/', start);
    segments.emplace_back(path_.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return segments;
}

Origin Url::origin() const {
  if (scheme_ == "blob") {
    // A blob URL takes the origin of the URL in its path, when that is an http(s) URL.
    auto inner = parse(path_);
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return Origin{};
  }
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" || scheme_ == "ftp") {
    return Origin{false, scheme_, host_.value_or(std::string()), port_};
  }
  return Origin{};
}

}  // namespace platform
