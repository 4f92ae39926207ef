#include "file_write_windows.h"

#include <algorithm>

namespace platform::detail {

bool write_all(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, content.data(), chunk, &written, nullptr)) return false;
    // A write that takes nothing would loop forever.
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    content.remove_prefix(written);
  }
  return true;
}

}  // namespace platform::detail
