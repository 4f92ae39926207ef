#include "minisign.h"

#include <sodium.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace platform::updater {
namespace {

void ensure_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    // sodium_init() fails only when no randomness source exists; verification needs none.
    if (sodium_init() < 0) return;
  });
}

std::unexpected<Error> invalid_encoding() { return fail(std::string(kInvalidEncoding)); }

std::string_view trim_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

// The lines of `text`, without line ends; a final empty line is dropped.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    lines.push_back(trim_line_end(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

template <std::size_t N>
Result<std::array<std::uint8_t, N>> decode_exact(std::string_view b64) {
  auto bytes = decode_base64(b64);
  if (!bytes || bytes->size() != N) return invalid_encoding();
  std::array<std::uint8_t, N> out{};
  std::memcpy(out.data(), bytes->data(), N);
  return out;
}

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  ensure_sodium();
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        " \t\r\n", &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return invalid_encoding();
  }
  out.resize(len);
  return out;
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  auto lines = split_lines(text);
  std::size_t index = 0;
  if (!lines.empty() && lines[0].starts_with(kUntrusted)) index = 1;
  if (index >= lines.size()) return invalid_encoding();
  for (std::size_t i = index + 1; i < lines.size(); ++i) {
    if (!lines[i].empty()) return invalid_encoding();
  }
  auto raw = decode_exact<42>(lines[index]);
  if (!raw || (*raw)[0] != 'E' || (*raw)[1] != 'd') return invalid_encoding();
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  auto lines = split_lines(text);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return invalid_encoding();
  }
  for (std::size_t i = 4; i < lines.size(); ++i) {
    if (!lines[i].empty()) return invalid_encoding();
  }
  auto raw = decode_exact<74>(lines[1]);
  if (!raw || (*raw)[0] != 'E') return invalid_encoding();
  MinisignSignature sig;
  if ((*raw)[1] == 'D') {
    sig.prehashed = true;
  } else if ((*raw)[1] != 'd') {
    return invalid_encoding();
  }
  std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
  std::memcpy(sig.signature.data(), raw->data() + 10, 64);
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto global = decode_exact<64>(lines[3]);
  if (!global) return std::unexpected(global.error());
  sig.global_signature = *global;
  return sig;
}

Result<MinisignPublicKey> decode_minisign_public_key(std::string_view base64_text) {
  auto text = decode_base64(base64_text);
  if (!text) return std::unexpected(text.error());
  return parse_minisign_public_key(*text);
}

Result<MinisignSignature> decode_minisign_signature(std::string_view base64_text) {
  auto text = decode_base64(base64_text);
  if (!text) return std::unexpected(text.error());
  return parse_minisign_signature(*text);
}

Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                       std::span<const std::uint8_t> data) {
  ensure_sodium();
  if (key.key_id != signature.key_id) return fail(std::string(kWrongKey));

  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  const std::uint8_t* message = data.data();
  std::size_t message_len = data.size();
  if (signature.prehashed) {
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    message = digest.data();
    message_len = digest.size();
  }
  if (crypto_sign_verify_detached(signature.signature.data(), message, message_len, key.key.data()) != 0) {
    return fail(std::string(kVerificationFailed));
  }

  // The trusted comment is bound to this signature by the global signature.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(), global_message.size(),
                                  key.key.data()) != 0) {
    return fail(std::string(kVerificationFailed));
  }
  return {};
}

}  // namespace platform::updater
