// Per-user folders on Windows: roaming application data and Downloads (known folders), the
// temporary folder.
#include "app_shared.h"
#include "known_folders_windows.h"

namespace platform {

Result<std::filesystem::path> PathResolver::app_config_dir() const {
  auto base = detail::known_folder(FOLDERID_RoamingAppData);
  if (!base) return fail("unable to resolve the configuration folder: " + base.error().message);
  const std::string& id = app_->context.config.identifier;
  // The identifier is UTF-8, which a narrow path on Windows would read in the ANSI code page.
  return *base / std::u8string_view(reinterpret_cast<const char8_t*>(id.data()), id.size());
}

Result<std::filesystem::path> PathResolver::download_dir() const {
  auto folder = detail::known_folder(FOLDERID_Downloads);
  if (!folder) return fail("unable to resolve the Downloads folder: " + folder.error().message);
  return *folder;
}

std::filesystem::path PathResolver::temp_dir() const {
  // GetTempPathW: TMP, TEMP, USERPROFILE, then the Windows folder.
  std::error_code ec;
  auto p = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path(L"C:\\Windows\\Temp") : p;
}

}  // namespace platform
