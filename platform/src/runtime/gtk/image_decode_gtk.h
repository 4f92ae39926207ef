// PNG and ICO files decoded with gdk-pixbuf into the framework's RGBA images.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/error.h"
#include "platform/image.h"

namespace platform::gtk {

// Only PNG and ICO (told by their first bytes) reach a decoder; images over 8192 pixels a side are
// refused before their pixels are decoded.
Result<Image> decode_image(const std::vector<std::uint8_t>& bytes);

}  // namespace platform::gtk
