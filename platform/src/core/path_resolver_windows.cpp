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

Result<std::filesystem::path> PathResolver::base_dir(BaseDirectory directory) const {
  using enum BaseDirectory;
  const std::string& id = app_->context.config.identifier;
  const std::filesystem::path app_id(std::u8string_view(reinterpret_cast<const char8_t*>(id.data()), id.size()));
  auto known = [](REFKNOWNFOLDERID folder, const char* what) -> Result<std::filesystem::path> {
    auto p = detail::known_folder(folder);
    if (!p) return fail(std::string("unable to resolve the ") + what + " folder: " + p.error().message);
    return *p;
  };
  auto under = [](Result<std::filesystem::path> base, const std::filesystem::path& rest) -> Result<std::filesystem::path> {
    if (!base) return base;
    return *base / rest;
  };
  switch (directory) {
    case Audio: return known(FOLDERID_Music, "music");
    case Cache: return known(FOLDERID_LocalAppData, "cache");
    case Config:
    case Data: return known(FOLDERID_RoamingAppData, "application data");
    case LocalData: return known(FOLDERID_LocalAppData, "local application data");
    case Document: return known(FOLDERID_Documents, "documents");
    case Download: return download_dir();
    case Picture: return known(FOLDERID_Pictures, "pictures");
    case Public: return known(FOLDERID_Public, "public");
    case Video: return known(FOLDERID_Videos, "videos");
    case Resource: return fail("the program has no resource folder: its resources are built into the executable");
    case Temp: return temp_dir();
    case AppConfig: return app_config_dir();
    case AppData: return under(known(FOLDERID_RoamingAppData, "application data"), app_id);
    case AppLocalData:
    case AppCache: return under(known(FOLDERID_LocalAppData, "local application data"), app_id);
    case AppLog: return under(known(FOLDERID_LocalAppData, "local application data"), app_id / "logs");
    case Desktop: return known(FOLDERID_Desktop, "desktop");
    case Executable: return fail("Windows has no per-user executable folder");
    case Font: return known(FOLDERID_Fonts, "fonts");
    case Home: return known(FOLDERID_Profile, "home");
    case Runtime: return fail("Windows has no per-user runtime folder");
    case Template: return known(FOLDERID_Templates, "templates");
  }
  return fail("unknown base folder");
}

}  // namespace platform
