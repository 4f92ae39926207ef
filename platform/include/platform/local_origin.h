// Where the framework serves the program's embedded pages: a URI scheme and host of its own
// ("vxapp://localhost/index.html"). Pages there are local callers; navigation hooks let them through.
#pragma once

#include <string_view>

namespace platform {

inline constexpr std::string_view kLocalScheme = "vxapp";
inline constexpr std::string_view kLocalHost = "localhost";

}  // namespace platform
