// Painting one glyph cell into the badge image.
#pragma once

#include <cstdint>

#include "platform/image.h"

namespace velvaro {

// Paints pixel (left + column, top + row) opaque white when |coverage| > 0.4; leaves it otherwise.
// Pixels outside the image are skipped.
void paint_badge_glyph(platform::Image& image, std::int32_t left, std::int32_t top, std::uint32_t column,
                       std::uint32_t row, float coverage);

}  // namespace velvaro
