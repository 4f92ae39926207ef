#include <windows.h>

#include "config_file.h"

namespace velvaro {

std::optional<std::string> read_config_file(const std::filesystem::path& path) {
  // Only a regular file on disk: a pipe, a device or a folder of that name gives no configuration.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  struct Closer {
    HANDLE h;
    ~Closer() { ::CloseHandle(h); }
  } closer{file};

  if (::GetFileType(file) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  const unsigned long long size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > kConfigFileMaxBytes) return std::nullopt;

  // A file that grows while it is read still counts against the bound.
  std::string text;
  char buffer[4096];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &n, nullptr)) return std::nullopt;
    if (n == 0) break;
    text.append(buffer, n);
    if (text.size() > kConfigFileMaxBytes) return std::nullopt;
  }
  return text;
}

}  // namespace velvaro
