// The bridge secret from the kernel's random source.
#include <sys/random.h>

#include <array>
#include <cstdint>

#include "page_message.h"

namespace platform::gtk {

std::string new_bridge_token() {
  std::array<std::uint8_t, 24> raw{};
  std::size_t got = 0;
  while (got < raw.size()) {
    ssize_t n = getrandom(raw.data() + got, raw.size() - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t byte : raw) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

}  // namespace platform::gtk
