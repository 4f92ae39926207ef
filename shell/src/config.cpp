#include "config.h"

#include <cstdint>
#include <fstream>
#include <utility>

#include "defaults.h"
#include "platform/json.h"
#include "platform/url.h"

namespace velvaro {
namespace {

// Decodes the record while the reader streams: only keys of the top-level object are compared, so
// a repeated key inside a skipped member does not matter, while a second "serverUrl" does.
class ShellConfigReader final : public platform::Json::json_sax_t {
 public:
  bool null() override { return scalar(Kind::Null, {}); }
  bool boolean(bool) override { return scalar(Kind::Other, {}); }
  bool number_integer(number_integer_t) override { return scalar(Kind::Other, {}); }
  bool number_unsigned(number_unsigned_t) override { return scalar(Kind::Other, {}); }
  bool number_float(number_float_t, const string_t&) override { return scalar(Kind::Other, {}); }
  bool string(string_t& value) override { return scalar(Kind::Text, std::move(value)); }
  bool binary(binary_t&) override { return scalar(Kind::Other, {}); }

  bool start_object(std::size_t) override { return open(Top::Object); }
  bool start_array(std::size_t) override { return open(Top::Array); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& key) override {
    if (depth_ != 1) return true;
    expecting_url_ = key == "serverUrl";
    if (!expecting_url_) return true;
    if (seen_url_) return reject("duplicate field `serverUrl`");
    seen_url_ = true;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    return reject(e.what());
  }

  ShellConfig config;
  std::string error;

 private:
  enum class Kind { Null, Text, Other };
  enum class Top { None, Object, Array };

  // A value begins below the top level. `wanted` says whether it is the record's URL: the value of
  // "serverUrl" in the object form, the one element in the array form.
  bool begin_value(bool& wanted) {
    wanted = false;
    if (depth_ != 1) return true;
    if (top_ == Top::Object) {
      wanted = std::exchange(expecting_url_, false);
      return true;
    }
    if (elements_++ >= 1) return reject("trailing elements in struct ShellConfig");
    wanted = true;
    return true;
  }

  bool scalar(Kind kind, std::string text) {
    if (depth_ == 0) return reject("invalid type: expected struct ShellConfig");
    bool wanted = false;
    if (!begin_value(wanted)) return false;
    if (!wanted) return true;
    if (kind == Kind::Other) return reject("invalid type for `serverUrl`: expected a string or null");
    if (kind == Kind::Text) config.server_url = std::move(text);
    return true;
  }

  bool open(Top kind) {
    if (depth_ == 0) {
      top_ = kind;
    } else {
      bool wanted = false;
      if (!begin_value(wanted)) return false;
      if (wanted) return reject("invalid type for `serverUrl`: expected a string or null");
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    return true;
  }

  bool reject(std::string message) {
    if (error.empty()) error = std::move(message);
    return false;
  }

  int depth_ = 0;
  Top top_ = Top::None;
  bool expecting_url_ = false;
  bool seen_url_ = false;
  int elements_ = 0;
};

// One code point of valid UTF-8 (the JSON reader has checked the text).
char32_t decode_at(std::string_view s, std::size_t pos, std::size_t& length) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (pos + length > s.size()) {
    length = 1;
    return 0xFFFD;
  }
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (byte(pos + i) & 0x3F);
  return cp;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t length = 0;
  while (!s.empty() && is_white_space(decode_at(s, 0, length))) s.remove_prefix(length);
  while (!s.empty()) {
    std::size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    if (!is_white_space(decode_at(s, start, length))) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

// The stream takes the path as the system spells it (UTF-16 on Windows), so no name is lost.
std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) text.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return std::nullopt;  // e.g. a folder named config.json
  return text;
}

}  // namespace

platform::Result<ShellConfig> decode_shell_config(std::string_view text) {
  // The JSON reader would skip a byte-order mark silently; the file must not carry one.
  if (text.starts_with("\xEF\xBB\xBF")) return platform::fail("byte-order mark before struct ShellConfig");
  ShellConfigReader reader;
  bool ok = platform::Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json,
                                      /*strict=*/true, /*ignore_comments=*/false);
  if (!ok) return platform::fail(reader.error.empty() ? "invalid struct ShellConfig" : reader.error);
  return reader.config;
}

std::optional<std::string> read_server_url(const std::filesystem::path& dir) {
  auto text = read_whole_file(dir / "config.json");
  if (!text) return std::nullopt;
  auto config = decode_shell_config(*text);
  if (!config) return std::nullopt;  // an unusable file counts as no URL, without a trace
  return std::move(config->server_url);
}

std::optional<std::string> read_server_url(const platform::App& app) {
  auto dir = app.path().app_config_dir();
  if (!dir) return std::nullopt;
  return read_server_url(*dir);
}

std::string settle_server_url(const std::optional<std::string>& configured) {
  if (!configured) return std::string(DEFAULT_SERVER_URL);
  std::string_view url = trim_white_space(*configured);
  while (url.ends_with('/')) url.remove_suffix(1);
  if (url.empty()) return std::string(DEFAULT_SERVER_URL);
  if (url.starts_with("https://") || url.starts_with("http://")) return std::string(url);
  return std::string(DEFAULT_SERVER_URL);
}

std::string server_origin(std::string_view server_url) {
  auto url = platform::Url::parse(server_url);
  if (!url) return std::string(DEFAULT_SERVER_URL);
  return url->origin().serialize();
}

}  // namespace velvaro
