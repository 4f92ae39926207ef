// The bridge secret from the system's preferred random source.
#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <cstdint>
#include <stdexcept>

#include "page_message.h"

namespace platform::gtk {

std::string new_bridge_token() {
  std::array<std::uint8_t, 24> raw{};
  if (BCryptGenRandom(nullptr, raw.data(), static_cast<ULONG>(raw.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    throw std::runtime_error("no random source for the page bridge secret");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t byte : raw) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

}  // namespace platform::gtk
