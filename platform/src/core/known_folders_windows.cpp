#include "known_folders_windows.h"

namespace platform::detail {

Result<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
  PWSTR raw = nullptr;
  HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
  std::filesystem::path folder;
  if (SUCCEEDED(result) && raw) folder = raw;
  CoTaskMemFree(raw);
  if (FAILED(result))
    return fail("the known folder cannot be resolved (error " + std::to_string(result) + ")");
  if (!folder.is_absolute()) return fail("the known folder cannot be resolved");
  return folder;
}

}  // namespace platform::detail
