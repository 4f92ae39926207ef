#include "page_message.h"

#include <array>
#include <cstdint>

#include "platform/local_origin.h"
#include "random_bytes.h"

namespace platform::detail {

Result<PageMessage> parse_page_message(std::string_view json_text) {
  Json msg = Json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (!msg.is_object()) return fail("page message is not an object");
  auto text = [&](const char* key) -> const std::string* {
    auto it = msg.find(key);
    return it != msg.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  };
  const std::string* token = text("t");
  const std::string* url = text("u");
  const std::string* command = text("c");
  if (!token || !url || !command) return fail("page message lacks token, url or command");

  PageMessage out{*token, *url, *command, Json::object()};
  if (auto b = msg.find("b"); b != msg.end()) {
    if (!b->is_array()) return fail("page message bytes are not an array");
    Bytes bytes;
    bytes.reserve(b->size());
    for (const Json& v : *b) {
      if (!v.is_number_unsigned() || v.get<std::uint64_t>() > 255) return fail("page message bytes out of range");
      bytes.push_back(static_cast<std::uint8_t>(v.get<std::uint64_t>()));
    }
    out.args = std::move(bytes);
  } else if (auto a = msg.find("a"); a != msg.end()) {
    out.args = *a;
  }
  return out;
}

bool tokens_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

CallerOrigin caller_origin_for(std::string_view url) {
  std::string prefix = std::string(kLocalScheme) + "://" + std::string(kLocalHost);
  bool local = url.starts_with(prefix) &&
               (url.size() == prefix.size() || url[prefix.size()] == '/' || url[prefix.size()] == '?' ||
                url[prefix.size()] == '#');
  return CallerOrigin{local, std::string(url)};
}

std::string reply_envelope(bool ok, const Json& value) {
  Json env = {{"ok", ok}, {"value", value}};
  return env.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string new_bridge_token() {
  std::array<std::uint8_t, 24> raw{};
  fill_random(raw);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t byte : raw) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

std::vector<std::string> page_user_scripts(std::string_view token, std::string_view window_label,
                                           const std::vector<std::string_view>& page_scripts,
                                           std::string_view initialization_script) {
  std::vector<std::string> out;
  if (!page_scripts.empty()) {
    // The boot record lives only in this closure: frames and later page scripts never see the token.
    Json boot = {{"token", std::string(token)}, {"label", std::string(window_label)}, {"handler", kBridgeHandlerName}};
    out.push_back("(function () {\nconst __desktopBoot = Object.freeze(" +
                  boot.dump(-1, ' ', false, Json::error_handler_t::replace) + ");\n" + std::string(page_scripts[0]) +
                  "\n})();\n");
    for (std::size_t i = 1; i < page_scripts.size(); ++i) out.emplace_back(page_scripts[i]);
  }
  if (!initialization_script.empty()) out.emplace_back(initialization_script);
  return out;
}

}  // namespace platform::detail
