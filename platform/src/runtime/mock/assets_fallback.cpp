// Built only while the asset library is missing from the tree: an asset table that holds nothing.
#include "platform/assets.h"

namespace platform {

AssetTable::AssetTable(PerfectHashMap<AssetEntry> files, std::span<const std::string_view> global_csp_hashes,
                       PerfectHashMap<CspEntry> page_csp_hashes)
    : files_(files), global_csp_hashes_(global_csp_hashes), page_csp_hashes_(page_csp_hashes) {}
std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view) const { return std::nullopt; }
std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> AssetTable::iter() const { return {}; }
std::vector<std::string_view> AssetTable::csp_hashes(std::string_view) const {
  return {global_csp_hashes_.begin(), global_csp_hashes_.end()};
}

}  // namespace platform
