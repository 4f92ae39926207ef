#include "brotli_decode.h"
#include "platform/assets.h"

namespace platform {

AssetTable::AssetTable(PerfectHashMap<AssetEntry> files, std::span<const std::string_view> global_csp_hashes,
                       PerfectHashMap<CspEntry> page_csp_hashes)
    : files_(files), global_csp_hashes_(global_csp_hashes), page_csp_hashes_(page_csp_hashes) {}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view key) const {
  const AssetEntry* entry = files_.find(key);
  if (entry == nullptr) return std::nullopt;
  // Kept compressed in memory; every request pays for its own decompression.
  return assets_detail::brotli_decompress(entry->bytes);
}

std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> AssetTable::iter() const {
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> all;
  all.reserve(files_.entries.size());
  for (const AssetEntry& entry : files_.entries) all.emplace_back(entry.key, entry.bytes);
  return all;
}

std::vector<std::string_view> AssetTable::csp_hashes(std::string_view key) const {
  std::vector<std::string_view> hashes(global_csp_hashes_.begin(), global_csp_hashes_.end());
  if (const CspEntry* page = page_csp_hashes_.find(key)) hashes.insert(hashes.end(), page->hashes.begin(), page->hashes.end());
  return hashes;
}

}  // namespace platform
