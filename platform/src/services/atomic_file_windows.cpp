#include <windows.h>

#include <random>
#include <string>

#include "atomic_file.h"
#include "core/file_write_windows.h"
#include "core/unique_handle_windows.h"
#include "core/wide_text_windows.h"

namespace platform::services {

using detail::Handle;
using detail::system_error_text;
using detail::write_all;

namespace {

std::string last_error() {
  return system_error_text(GetLastError());
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& target, std::string_view content, mode_t) {
  const auto dir = target.parent_path().empty() ? std::filesystem::path(L".") : target.parent_path();
  std::random_device random;
  std::filesystem::path temp;
  Handle file;
  for (int attempt = 0; attempt < 16 && !file; ++attempt) {
    temp = dir / (L"." + target.filename().wstring() + L"." + std::to_wstring(random()) + L".tmp");
    file = Handle(
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (!file) return fail("cannot write " + target.string() + ": " + last_error());
  auto discard = [&](std::string why) {
    file = Handle();
    DeleteFileW(temp.c_str());
    return fail("cannot write " + target.string() + ": " + why);
  };
  if (!write_all(file.get(), content)) return discard(last_error());
  if (!FlushFileBuffers(file.get())) return discard(last_error());
  if (!CloseHandle(file.release())) return discard(last_error());
  // Write-through: the move itself is on disk when the call returns.
  if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return discard(last_error());
  return {};
}

Result<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_bytes) {
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return fail("cannot read " + path.string() + ": " + last_error());
  std::string content;
  char buffer[8192];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr))
      return fail("cannot read " + path.string() + ": " + last_error());
    if (n == 0) break;
    content.append(buffer, n);
    if (content.size() > max_bytes) return fail(path.string() + " is too large");
  }
  return content;
}

}  // namespace platform::services
