// The shell's Windows known folders (SHGetKnownFolderPath), for the path resolver and the runtime.
#pragma once

#include <windows.h>
// shlobj.h needs windows.h before it.
#include <shlobj.h>

#include <filesystem>

#include "platform/error.h"

namespace platform::detail {

// The folder's current path for this user, or an error when the system cannot resolve it.
Result<std::filesystem::path> known_folder(REFKNOWNFOLDERID id);

}  // namespace platform::detail
