#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

#include "random_bytes.h"

namespace platform::detail {

void fill_random(std::span<std::uint8_t> out) {
  if (BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    throw std::runtime_error("no random source");
}

}  // namespace platform::detail
