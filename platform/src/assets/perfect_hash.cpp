#include "perfect_hash.h"

#include "platform/assets.h"

namespace platform::assets_detail {
namespace {

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebULL;
  h ^= h >> 31;
  return h;
}

}  // namespace

KeyHash hash_key(std::string_view key, std::uint64_t seed) {
  std::uint64_t h = seed ^ 0xcbf29ce484222325ULL;  // FNV-1a over the key's bytes, then two mixes
  for (const char c : key) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 0x100000001b3ULL;
  }
  const std::uint64_t a = mix(h);
  const std::uint64_t b = mix(a ^ 0x9e3779b97f4a7c15ULL);
  return KeyHash{static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
}

std::uint64_t slot_of(const KeyHash& hash, std::uint32_t d1, std::uint32_t d2, std::uint64_t entry_count) {
  const std::uint64_t v = std::uint64_t{d2} + std::uint64_t{hash.f1} * d1 + hash.f2;
  return v % entry_count;
}

}  // namespace platform::assets_detail

namespace platform {
namespace {

template <class Entry>
const Entry* find_in(const PerfectHashMap<Entry>& map, std::string_view key) {
  if (map.displacements.empty() || map.entries.empty()) return nullptr;
  const auto hash = assets_detail::hash_key(key, map.hash_key);
  const auto& [d1, d2] = map.displacements[hash.bucket % map.displacements.size()];
  const Entry& candidate = map.entries[assets_detail::slot_of(hash, d1, d2, map.entries.size())];
  // The displacements send every key somewhere: only an equal key is a hit.
  return candidate.key == key ? &candidate : nullptr;
}

}  // namespace

template <>
const AssetEntry* PerfectHashMap<AssetEntry>::find(std::string_view key) const {
  return find_in(*this, key);
}

template <>
const CspEntry* PerfectHashMap<CspEntry>::find(std::string_view key) const {
  return find_in(*this, key);
}

}  // namespace platform
