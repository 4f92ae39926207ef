// The message a later start sends to the running instance: its argument list and working directory.
// Binary and length-prefixed, so that arguments may hold any bytes (Linux arguments need not be text).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::services {

struct Handoff {
  std::vector<std::string> args;
  std::string cwd;
  bool operator==(const Handoff&) const = default;
};

// Larger messages are refused by both sides: the receiver reads at most this much per message.
inline constexpr std::size_t kMaxHandoffBytes = 64 * 1024;

// The encoded message, or none when it would exceed kMaxHandoffBytes.
std::optional<std::string> encode_handoff(const Handoff& handoff);
// None for anything that is not exactly one well-formed message.
std::optional<Handoff> decode_handoff(std::string_view message);

}  // namespace platform::services
