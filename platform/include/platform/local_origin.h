// The scheme and host under which the framework serves the program's own embedded pages.
#pragma once

namespace platform {

inline constexpr const char* kLocalScheme = "vxapp";
inline constexpr const char* kLocalHost = "localhost";

}  // namespace platform
