#include <windows.h>

#include <string>

#include "executable_path.h"
#include "wide_text_windows.h"

namespace platform::services {

Result<std::filesystem::path> executable_path() {
  // Long paths may exceed MAX_PATH: grow until the name fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return fail("the executable's path cannot be determined: " + system_error_text(GetLastError()));
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    if (buffer.size() >= 32768) return fail("the executable's path cannot be determined");
    buffer.resize(buffer.size() * 2);
  }
  std::filesystem::path path(buffer);
  if (!path.is_absolute()) return fail("the executable's path cannot be determined");
  return path;
}

}  // namespace platform::services
