// Minisign public keys and signatures (Ed25519, legacy or BLAKE2b-prehashed) and their verification.
// The parsers take outside text and never throw; they are also fuzz entry points.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform::updater {

inline constexpr std::string_view kInvalidEncoding = "Invalid encoding in minisign data";
inline constexpr std::string_view kVerificationFailed = "The signature verification failed";
inline constexpr std::string_view kWrongKey = "The signature was created with a different key than the one provided";

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers BLAKE2b-512 of the data; "Ed": the data itself
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// Standard padded base64; line breaks and blanks are skipped.
Result<std::string> decode_base64(std::string_view text);

// The text of a .pub file (untrusted comment line, then the key line), or the key line alone.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);
// The text of a .minisig file: untrusted comment, signature, trusted comment, global signature.
Result<MinisignSignature> parse_minisign_signature(std::string_view text);

// The configured key and the feed's signature are each base64 of the whole file text.
Result<MinisignPublicKey> decode_minisign_public_key(std::string_view base64_text);
Result<MinisignSignature> decode_minisign_signature(std::string_view base64_text);

Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                       std::span<const std::uint8_t> data);

}  // namespace platform::updater
