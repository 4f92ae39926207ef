// Installing an update on Linux: the new executable replaces the running one atomically.
#pragma once

#include <filesystem>
#include <string_view>

#include "install.h"
#include "platform/error.h"

namespace platform::updater {

// Writes `package`'s executable into a fresh folder beside `executable`, gives it the executable's
// mode and renames it over `executable`, so that the old or the new file is there at every moment.
Status install_package(std::string_view package, const std::filesystem::path& executable);

}  // namespace platform::updater
