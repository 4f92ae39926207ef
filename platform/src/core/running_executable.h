// The running program's executable file, as the installer and the restart need it.
#pragma once

#include <filesystem>

#include "platform/error.h"

namespace platform {

// The absolute path of the running executable. Once an update has replaced that file, this is still
// the path at which the new one lies, not the operating system's name for the replaced file.
Result<std::filesystem::path> running_executable_path();

}  // namespace platform
