// The unread-count badge: a red disc with a white count, 96 x 96 RGBA.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/image.h"

namespace velvaro {

class BadgeFont;

inline constexpr std::uint32_t kBadgeSize = 96;

// For count >= 1: the badge image (96 x 96, 36 864 bytes RGBA). "9+" from 10.
platform::Image render_badge(std::int64_t count);

// The same with a given font; without one the image is the disc alone.
platform::Image render_badge_with(const BadgeFont* font, std::int64_t count);

// The badge's text for a count: the count in decimal, "9+" from 10.
std::string badge_text(std::int64_t count);

// The pixel size of the badge text: 88.32, or, for a text wider than 91.2 at that size, the size that
// makes it 91.2 wide but no less than 40.32.
float badge_text_size(const BadgeFont& font, std::string_view text);

// The disc layer alone (every pixel in the disc colour, alpha from the smoothed edge).
platform::Image render_badge_disc();

}  // namespace velvaro
