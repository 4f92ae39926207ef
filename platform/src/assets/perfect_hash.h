// The hash behind PerfectHashMap. tools/generate_context.py computes the same function when it lays
// out a table, so both sides must change together.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::assets_detail {

struct KeyHash {
  std::uint32_t bucket;  // picks the displacement pair (modulo their count)
  std::uint32_t f1;
  std::uint32_t f2;
};

KeyHash hash_key(std::string_view key, std::uint64_t seed);

// The entry index for a key: (d2 + f1 * d1 + f2) modulo the entry count, in 64-bit wrapping arithmetic.
std::uint64_t slot_of(const KeyHash& hash, std::uint32_t d1, std::uint32_t d2, std::uint64_t entry_count);

}  // namespace platform::assets_detail
