#include <windows.h>

#include <string>

#include "running_executable.h"

namespace platform {

Result<std::filesystem::path> running_executable_path() {
  // Long paths may exceed MAX_PATH: grow until the name fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0)
      return fail("the running executable cannot be found (error " + std::to_string(GetLastError()) + ")");
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    if (buffer.size() >= 32768) return fail("the running executable cannot be found");
    buffer.resize(buffer.size() * 2);
  }
  std::filesystem::path path(buffer);
  if (!path.is_absolute()) return fail("the running executable cannot be found");
  return path;
}

}  // namespace platform
