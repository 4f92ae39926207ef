// The running executable's absolute path (/proc/self/exe on Linux, GetModuleFileNameW on Windows).
#pragma once

#include <filesystem>

#include "platform/error.h"

namespace platform::services {

Result<std::filesystem::path> executable_path();

}  // namespace platform::services
