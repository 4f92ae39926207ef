#include "config.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "config_file.h"
#include "defaults.h"
#include "platform/json.h"
#include "platform/url.h"

namespace velvaro {
namespace {

// Decodes the record token by token on the JSON reader's lexer. The reader's own parser fails the
// whole text on a number too large for a double; here a number in a skipped member is only checked
// for its syntax, whatever its size. Only keys of the top-level object are compared, so a repeated
// key inside a skipped member does not matter, while a second "serverUrl" does. Containers are kept
// on an explicit stack, so deep nesting cannot exhaust the thread's stack.
class ShellConfigDecoder {
 public:
  explicit ShellConfigDecoder(std::string_view text)
      : lexer_(nlohmann::detail::input_adapter(text.data(), text.data() + text.size()), /*ignore_comments=*/false) {}

  platform::Result<ShellConfig> decode() {
    if (!decode_value(lexer_.scan())) return platform::fail(error_.empty() ? "invalid struct ShellConfig" : error_);
    return std::move(config_);
  }

 private:
  using Lexer = nlohmann::detail::lexer<platform::Json, nlohmann::detail::iterator_input_adapter<const char*>>;
  using Token = Lexer::token_type;
  enum class Container { Object, Array };

  bool decode_value(Token token) {
    for (;;) {
      // A value begins here: the value of a member, an element, or the whole document.
      bool wanted = false;
      if (!begin_value(token, wanted)) return false;
      switch (token) {
        case Token::begin_object:
        case Token::begin_array: {
          if (wanted) return reject("invalid type for `serverUrl`: expected a string or null");
          Container kind = token == Token::begin_object ? Container::Object : Container::Array;
          if (stack_.empty()) top_ = kind;
          stack_.push_back(kind);
          token = lexer_.scan();
          if (token == (kind == Container::Object ? Token::end_object : Token::end_array)) {
            stack_.pop_back();
            break;
          }
          if (kind == Container::Object && !read_key(token)) return false;
          continue;  // the first member's value or the first element
        }
        case Token::value_string:
          if (wanted) config_.server_url = std::move(lexer_.get_string());
          break;
        case Token::literal_null:
          break;
        case Token::literal_true:
        case Token::literal_false:
        case Token::value_integer:
        case Token::value_unsigned:
        case Token::value_float:  // may be infinite: its size does not matter when it is skipped
          if (wanted) return reject("invalid type for `serverUrl`: expected a string or null");
          break;
        default:
          return syntax_error(token);
      }
      // The value has ended: close containers until one goes on with another member or element.
      for (;;) {
        token = lexer_.scan();
        if (stack_.empty()) return token == Token::end_of_input || syntax_error(token);
        Container kind = stack_.back();
        if (token == Token::value_separator) {
          token = lexer_.scan();
          if (kind == Container::Object && !read_key(token)) return false;
          break;
        }
        if (token != (kind == Container::Object ? Token::end_object : Token::end_array)) return syntax_error(token);
        stack_.pop_back();
      }
    }
  }

  // `token` should be a member's key; on success the next token (the member's value) is scanned.
  bool read_key(Token& token) {
    if (token != Token::value_string) return syntax_error(token);
    if (stack_.size() == 1) {
      expecting_url_ = lexer_.get_string() == "serverUrl";
      if (expecting_url_ && std::exchange(seen_url_, true)) return reject("duplicate field `serverUrl`");
    }
    if (Token separator = lexer_.scan(); separator != Token::name_separator) return syntax_error(separator);
    token = lexer_.scan();
    return true;
  }

  // Whether the value that begins is the record's URL: the value of "serverUrl" in the object
  // form, the one element in the array form. A top-level value must be an object or an array.
  bool begin_value(Token token, bool& wanted) {
    wanted = false;
    if (stack_.empty()) {
      if (token == Token::begin_object || token == Token::begin_array) return true;
      if (token == Token::parse_error || token == Token::end_of_input) return syntax_error(token);
      return reject("invalid type: expected struct ShellConfig");
    }
    if (stack_.size() != 1) return true;
    if (top_ == Container::Object) {
      wanted = std::exchange(expecting_url_, false);
      return true;
    }
    if (elements_++ >= 1) return reject("trailing elements in struct ShellConfig");
    wanted = true;
    return true;
  }

  bool syntax_error(Token token) {
    if (token == Token::parse_error) return reject(lexer_.get_error_message());
    return reject(std::string("syntax error: unexpected ") + Lexer::token_type_name(token));
  }

  bool reject(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  Lexer lexer_;
  ShellConfig config_;
  std::string error_;
  std::vector<Container> stack_;
  Container top_ = Container::Object;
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

}  // namespace

platform::Result<ShellConfig> decode_shell_config(std::string_view text) {
  // The JSON reader would skip a byte-order mark silently; the file must not carry one.
  if (text.starts_with("\xEF\xBB\xBF")) return platform::fail("byte-order mark before struct ShellConfig");
  return ShellConfigDecoder(text).decode();
}

std::optional<std::string> read_server_url(const std::filesystem::path& dir) {
  auto text = read_config_file(dir / "config.json");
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
