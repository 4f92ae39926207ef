// The embedded assets (the start page), stored Brotli-compressed in a perfect-hash table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct AssetEntry {
  std::string_view key;                 // "/index.html"
  std::span<const std::uint8_t> bytes;  // Brotli-compressed, constant data
};

struct CspEntry {
  std::string_view key;
  std::span<const std::string_view> hashes;
};

// A perfect-hash map: slot = (hash(key, hash_key) -> displacement pair (d1, d2)) as the generator in
// tools/ lays it out. The data is constant and referred to, never copied.
template <class Entry>
struct PerfectHashMap {
  std::uint64_t hash_key = 0;
  std::span<const std::pair<std::uint32_t, std::uint32_t>> displacements;
  std::span<const Entry> entries;

  // The entry whose key equals `key` (length and bytes), or nullptr.
  const Entry* find(std::string_view key) const;
};

// Defined in platform_assets for the two entry types.
template <>
const AssetEntry* PerfectHashMap<AssetEntry>::find(std::string_view key) const;
template <>
const CspEntry* PerfectHashMap<CspEntry>::find(std::string_view key) const;

class AssetTable {
 public:
  AssetTable(PerfectHashMap<AssetEntry> files, std::span<const std::string_view> global_csp_hashes,
             PerfectHashMap<CspEntry> page_csp_hashes);

  void setup() const {}  // the start-up hook: nothing to do
  // The decompressed bytes of the asset whose key equals `key`; decompressed anew on every call.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;
  // Every entry as (key, stored bytes).
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> iter() const;
  // The global hashes followed by the page's own.
  std::vector<std::string_view> csp_hashes(std::string_view key) const;

 private:
  PerfectHashMap<AssetEntry> files_;
  std::span<const std::string_view> global_csp_hashes_;
  PerfectHashMap<CspEntry> page_csp_hashes_;
};

}  // namespace platform
