// Secret random bytes from the operating system's source.
#pragma once

#include <cstdint>
#include <span>

namespace platform::detail {

// Fills `out` entirely; throws std::runtime_error when the system has no random source to give.
void fill_random(std::span<std::uint8_t> out);

}  // namespace platform::detail
