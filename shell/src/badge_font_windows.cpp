#include "badge_font.h"

namespace velvaro {

// On Windows the face comes only from the Windows folder's Fonts (load_badge_font); there is no
// other system face to fall back on.
std::optional<SystemFontFile> find_system_bold_sans() { return std::nullopt; }

}  // namespace velvaro
