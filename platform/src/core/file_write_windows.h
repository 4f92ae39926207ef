// Writing a whole buffer to an open file handle.
#pragma once

#include <windows.h>

#include <string_view>

namespace platform::detail {

// Writes all of `content`, in pieces WriteFile accepts. False when a write fails or makes no progress;
// GetLastError() then tells why.
bool write_all(HANDLE file, std::string_view content);

}  // namespace platform::detail
