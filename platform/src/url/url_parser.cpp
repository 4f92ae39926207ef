#include "url_parser.h"

#include <cstdint>

#include "host.h"
#include "percent_encode.h"
#include "utf8.h"

namespace platform {

using namespace url_detail;

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

namespace {

constexpr int kEof = -1;

bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
char to_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

bool starts_with_windows_drive_letter(std::string_view rest) {
  if (rest.size() < 2 || !is_windows_drive_letter(rest.substr(0, 2))) return false;
  if (rest.size() == 2) return true;
  const char c = rest[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
bool is_double_dot(std::string_view s) {
  if (s == "..") return true;
  if (s.size() == 4) return (s[0] == '.' && (s[1] == '%') && s[2] == '2' && (s[3] | 0x20) == 'e') ||
                            (s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e' && s[3] == '.');
  if (s.size() == 6)
    return s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e' && s[3] == '%' && s[4] == '2' && (s[5] | 0x20) == 'e';
  return false;
}

// Path helpers over the "/seg/seg" form.
bool path_has_one_segment(const std::string& path) { return !path.empty() && path.find('/', 1) == std::string::npos; }
std::string_view first_segment(const std::string& path) {
  if (path.empty()) return {};
  const auto end = path.find('/', 1);
  return std::string_view(path).substr(1, end == std::string::npos ? std::string::npos : end - 1);
}

}  // namespace

bool UrlParser::run(std::string_view raw_input, const Url* base, Url& url, State state_override) {
  // Work on valid UTF-8 without tabs or newlines, trimmed of C0 controls and spaces when parsing anew.
  std::string storage;
  std::string_view input = raw_input;
  if (state_override == State::none) {
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  }
  bool needs_copy = false;
  for (char ch : input) {
    if (ch == '\t' || ch == '\n' || ch == '\r' || static_cast<unsigned char>(ch) >= 0x80) {
      needs_copy = true;
      break;
    }
  }
  if (needs_copy) {
    storage = is_valid_utf8(input) ? std::string(input) : sanitize_utf8(input);
    std::erase_if(storage, [](char ch) { return ch == '\t' || ch == '\n' || ch == '\r'; });
    input = storage;
  }

  const auto n = static_cast<std::ptrdiff_t>(input.size());
  State state = state_override != State::none ? state_override : State::scheme_start;
  std::string buffer;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  std::ptrdiff_t p = 0;
  auto remaining = [&]() { return p + 1 <= n ? input.substr(static_cast<std::size_t>(p + 1)) : std::string_view(); };
  auto rest_from_pointer = [&]() { return p <= n ? input.substr(static_cast<std::size_t>(p)) : std::string_view(); };
  const bool has_override = state_override != State::none;

  for (;;) {
    const int c = p < n ? static_cast<unsigned char>(input[static_cast<std::size_t>(p)]) : kEof;
    const bool special = is_special_scheme(url.scheme_);
    switch (state) {
      case State::scheme_start:
        if (is_ascii_alpha(c)) {
          buffer.push_back(to_lower(c));
          state = State::scheme;
        } else if (!has_override) {
          state = State::no_scheme;
          --p;
        } else {
          return false;
        }
        break;

      case State::scheme:
        if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(to_lower(c));
        } else if (c == ':') {
          if (has_override) {
            if (special != is_special_scheme(buffer)) return true;
            if ((!url.username_.empty() || !url.password_.empty() || url.port_) && buffer == "file") return true;
            if (url.scheme_ == "file" && url.host_ && url.host_->empty()) return true;
          }
          url.scheme_ = std::move(buffer);
          buffer.clear();
          if (has_override) {
            if (url.port_ && *url.port_ == default_port(url.scheme_)) url.port_.reset();
            return true;
          }
          if (url.scheme_ == "file") {
            state = State::file;
          } else if (is_special_scheme(url.scheme_) && base != nullptr && base->scheme_ == url.scheme_) {
            state = State::special_relative_or_authority;
          } else if (is_special_scheme(url.scheme_)) {
            state = State::special_authority_slashes;
          } else if (!remaining().empty() && remaining()[0] == '/') {
            state = State::path_or_authority;
            ++p;
          } else {
            url.opaque_path_ = true;
            url.path_.clear();
            state = State::opaque_path;
          }
        } else if (!has_override) {
          buffer.clear();
          state = State::no_scheme;
          p = -1;
        } else {
          return false;
        }
        break;

      case State::no_scheme:
        if (base == nullptr || (base->opaque_path_ && c != '#')) return false;
        if (base->opaque_path_ && c == '#') {
          url.scheme_ = base->scheme_;
          url.path_ = base->path_;
          url.opaque_path_ = true;
          url.query_ = base->query_;
          url.fragment_ = std::string();
          state = State::fragment;
        } else if (base->scheme_ != "file") {
          state = State::relative;
          --p;
        } else {
          state = State::file;
          --p;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && !remaining().empty() && remaining()[0] == '/') {
          state = State::special_authority_ignore_slashes;
          ++p;
        } else {
          state = State::relative;
          --p;
        }
        break;

      case State::path_or_authority:
        if (c == '/') {
          state = State::authority;
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::relative:
        url.scheme_ = base->scheme_;
        if (c == '/' || (is_special_scheme(url.scheme_) && c == '\\')) {
          state = State::relative_slash;
        } else {
          url.username_ = base->username_;
          url.password_ = base->password_;
          url.host_ = base->host_;
          url.port_ = base->port_;
          url.path_ = base->path_;
          url.opaque_path_ = base->opaque_path_;
          url.query_ = base->query_;
          if (c == '?') {
            url.query_ = std::string();
            state = State::query;
          } else if (c == '#') {
            url.fragment_ = std::string();
            state = State::fragment;
          } else if (c != kEof) {
            url.query_.reset();
            if (!(url.scheme_ == "file" && path_has_one_segment(url.path_) &&
                  is_normalized_windows_drive_letter(first_segment(url.path_)))) {
              const auto slash = url.path_.rfind('/');
              if (slash != std::string::npos) url.path_.resize(slash);
            }
            state = State::path;
            --p;
          }
        }
        break;

      case State::relative_slash:
        if (special && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state = State::authority;
        } else {
          url.username_ = base->username_;
          url.password_ = base->password_;
          url.host_ = base->host_;
          url.port_ = base->port_;
          state = State::path;
          --p;
        }
        break;

      case State::special_authority_slashes:
        state = State::special_authority_ignore_slashes;
        if (c == '/' && !remaining().empty() && remaining()[0] == '/') {
          ++p;
        } else {
          --p;
        }
        break;

      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state = State::authority;
          --p;
        }
        break;

      case State::authority:
        if (c == '@') {
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (char ch : buffer) {
            if (ch == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url.password_ : url.username_, ch, kUserinfoSet);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return false;
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::host;
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::host:
      case State::hostname:
        if (has_override && url.scheme_ == "file") {
          --p;
          state = State::file_host;
        } else if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return false;
          if (state_override == State::hostname) return false;
          auto host = parse_host(buffer, !special);
          if (!host) return false;
          url.host_ = std::move(*host);
          buffer.clear();
          state = State::port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          --p;
          if (special && buffer.empty()) return false;
          if (has_override && buffer.empty() && (!url.username_.empty() || !url.password_.empty() || url.port_)) {
            return false;
          }
          auto host = parse_host(buffer, !special);
          if (!host) return false;
          url.host_ = std::move(*host);
          buffer.clear();
          state = State::path_start;
          if (has_override) return true;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::port:
        if (is_ascii_digit(c)) {
          buffer.push_back(static_cast<char>(c));
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\') || has_override) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (char d : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              if (port > 65535) return false;
            }
            if (static_cast<int>(port) == default_port(url.scheme_)) {
              url.port_.reset();
            } else {
              url.port_ = static_cast<std::uint16_t>(port);
            }
            buffer.clear();
            if (has_override) return true;
          }
          if (has_override) return false;
          state = State::path_start;
          --p;
        } else {
          return false;
        }
        break;

      case State::file:
        url.scheme_ = "file";
        url.host_ = std::string();
        if (c == '/' || c == '\\') {
          state = State::file_slash;
        } else if (base != nullptr && base->scheme_ == "file") {
          url.host_ = base->host_;
          url.path_ = base->path_;
          url.query_ = base->query_;
          if (c == '?') {
            url.query_ = std::string();
            state = State::query;
          } else if (c == '#') {
            url.fragment_ = std::string();
            state = State::fragment;
          } else if (c != kEof) {
            url.query_.reset();
            if (!starts_with_windows_drive_letter(rest_from_pointer())) {
              if (!(path_has_one_segment(url.path_) && is_normalized_windows_drive_letter(first_segment(url.path_)))) {
                const auto slash = url.path_.rfind('/');
                if (slash != std::string::npos) url.path_.resize(slash);
              }
            } else {
              url.path_.clear();
            }
            state = State::path;
            --p;
          }
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state = State::file_host;
        } else {
          if (base != nullptr && base->scheme_ == "file") {
            url.host_ = base->host_;
            if (!starts_with_windows_drive_letter(rest_from_pointer()) && !base->path_.empty() &&
                is_normalized_windows_drive_letter(first_segment(base->path_))) {
              url.path_.push_back('/');
              url.path_.append(first_segment(base->path_));
            }
          }
          state = State::path;
          --p;
        }
        break;

      case State::file_host:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (!has_override && is_windows_drive_letter(buffer)) {
            state = State::path;  // the buffer becomes the first path segment
          } else if (buffer.empty()) {
            url.host_ = std::string();
            if (has_override) return true;
            state = State::path_start;
          } else {
            auto host = parse_host(buffer, false);
            if (!host) return false;
            if (*host == "localhost") host->clear();
            url.host_ = std::move(*host);
            if (has_override) return true;
            buffer.clear();
            state = State::path_start;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::path_start:
        if (special) {
          state = State::path;
          if (c != '/' && c != '\\') --p;
        } else if (!has_override && c == '?') {
          url.query_ = std::string();
          state = State::query;
        } else if (!has_override && c == '#') {
          url.fragment_ = std::string();
          state = State::fragment;
        } else if (c != kEof) {
          state = State::path;
          if (c != '/') --p;
        } else if (has_override && !url.host_) {
          url.path_.push_back('/');
        }
        break;

      case State::path:
        if (c == kEof || c == '/' || (special && c == '\\') || (!has_override && (c == '?' || c == '#'))) {
          const bool slash = c == '/' || (special && c == '\\');
          if (is_double_dot(buffer)) {
            if (!(url.scheme_ == "file" && path_has_one_segment(url.path_) &&
                  is_normalized_windows_drive_letter(first_segment(url.path_)))) {
              const auto pos = url.path_.rfind('/');
              if (pos != std::string::npos) url.path_.resize(pos);
            }
            if (!slash) url.path_.push_back('/');
          } else if (is_single_dot(buffer) && !slash) {
            url.path_.push_back('/');
          } else if (!is_single_dot(buffer)) {
            if (url.scheme_ == "file" && url.path_.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
            url.path_.push_back('/');
            url.path_.append(buffer);
          }
          buffer.clear();
          if (c == '?') {
            url.query_ = std::string();
            state = State::query;
          } else if (c == '#') {
            url.fragment_ = std::string();
            state = State::fragment;
          }
        } else {
          append_encoded(buffer, static_cast<char>(c), kPathSet);
        }
        break;

      case State::opaque_path:
        if (c == '?') {
          url.query_ = std::string();
          state = State::query;
        } else if (c == '#') {
          url.fragment_ = std::string();
          state = State::fragment;
        } else if (c == ' ') {
          const auto rest = remaining();
          if (!rest.empty() && (rest[0] == '?' || rest[0] == '#')) {
            url.path_.append("%20");
          } else {
            url.path_.push_back(' ');
          }
        } else if (c != kEof) {
          append_encoded(url.path_, static_cast<char>(c), kC0ControlSet);
        }
        break;

      case State::query:
        if (!url.query_) url.query_ = std::string();
        if ((!has_override && c == '#') || c == kEof) {
          append_encoded(*url.query_, buffer, special ? kSpecialQuerySet : kQuerySet);
          buffer.clear();
          if (c == '#') {
            url.fragment_ = std::string();
            state = State::fragment;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::fragment:
        if (!url.fragment_) url.fragment_ = std::string();
        if (c != kEof) append_encoded(*url.fragment_, static_cast<char>(c), kFragmentSet);
        break;

      case State::none:
        return false;
    }
    if (p >= n) break;
    ++p;
  }
  return true;
}

}  // namespace platform
