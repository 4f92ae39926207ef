#include "local_asset_path.h"

#include <array>
#include <utility>

#include "platform/local_origin.h"

namespace platform::detail {

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decode(std::string_view in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    if (i + 2 >= in.size()) return std::nullopt;
    int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    char c = static_cast<char>(hi * 16 + lo);
    if (c == '\0') return std::nullopt;
    out += c;
    i += 2;
  }
  return out;
}
}  // namespace

std::optional<std::string> asset_key_for(std::string_view uri) {
  std::string prefix = std::string(kLocalScheme) + "://" + std::string(kLocalHost);
  if (!uri.starts_with(prefix)) return std::nullopt;
  std::string_view rest = uri.substr(prefix.size());
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
  std::string_view path = rest.substr(0, rest.find_first_of("?#"));
  auto decoded = percent_decode(path);
  if (!decoded) return std::nullopt;
  if (decoded->empty() || *decoded == "/") return std::string("/index.html");
  return decoded;
}

std::string_view media_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain"},
  }};
  for (const auto& [ext, type] : kTypes)
    if (key.ends_with(ext)) return type;
  return "application/octet-stream";
}

std::string start_uri(const WindowPage& page) {
  if (const auto* local = std::get_if<LocalPage>(&page)) {
    std::string path = local->path;
    while (!path.empty() && path.front() == '/') path.erase(path.begin());
    return std::string(kLocalScheme) + "://" + std::string(kLocalHost) + "/" + path;
  }
  return std::get<Url>(page).href();
}

}  // namespace platform::detail
