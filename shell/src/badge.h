// The unread-count badge: a red disc with a white count, 96 x 96 RGBA.
#pragma once

#include <cstdint>

#include "platform/image.h"

namespace velvaro {

inline constexpr std::uint32_t kBadgeSize = 96;

// For count >= 1: the badge image (96 x 96, 36 864 bytes RGBA). "9+" from 10.
platform::Image render_badge(std::int64_t count);

}  // namespace velvaro
