// The update package on Windows: the new version's installer itself, or a gzip tar archive holding it.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform::updater {

// The installer's bytes: the package when it is a PE executable, else the archive's one regular file
// whose name ends in ".exe" (any case), which must be a PE executable. Anything else is
// "invalid updater binary format".
Result<std::string> extract_installer(std::string_view package);

}  // namespace platform::updater
