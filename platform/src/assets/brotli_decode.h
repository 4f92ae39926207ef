// Brotli (RFC 7932) decompression of stored assets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::assets_detail {

// The decompressed bytes, or nullopt when the data is not one complete, valid Brotli stream.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> data);

}  // namespace platform::assets_detail
