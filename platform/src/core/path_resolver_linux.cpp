// Per-user folders: configuration (XDG), Downloads (XDG user dirs), the temporary folder.
#include <cstdlib>
#include <fstream>

#include "app_shared.h"

namespace platform {
namespace {

std::optional<std::filesystem::path> env_path(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  std::filesystem::path p(v);
  // Relative values are invalid by the base-directory rules and are ignored.
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

std::optional<std::filesystem::path> home() {
  return env_path("HOME");
}

std::optional<std::filesystem::path> config_home() {
  if (auto p = env_path("XDG_CONFIG_HOME")) return p;
  if (auto h = home()) return *h / ".config";
  return std::nullopt;
}

std::optional<std::filesystem::path> home_relative(const char* variable, const char* below_home) {
  if (auto p = env_path(variable)) return p;
  if (auto h = home()) return *h / below_home;
  return std::nullopt;
}

// A folder of user-dirs.dirs, e.g. `XDG_DOWNLOAD_DIR="$HOME/Downloads"` for "DOWNLOAD".
std::optional<std::filesystem::path> user_dir(std::string_view name) {
  auto cfg = config_home();
  auto h = home();
  if (!cfg) return std::nullopt;
  std::ifstream in(*cfg / "user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_" + std::string(name) + "_DIR=";
  while (std::getline(in, line)) {
    auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    if (value.starts_with("$HOME")) {
      if (!h) return std::nullopt;
      std::string rest = value.substr(5);
      if (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
      return rest.empty() ? *h : *h / rest;
    }
    if (!value.empty() && value.front() == '/') return std::filesystem::path(value);
  }
  return std::nullopt;
}

}  // namespace

Result<std::filesystem::path> PathResolver::app_config_dir() const {
  auto base = config_home();
  if (!base)
    return fail("unable to resolve the configuration folder: neither XDG_CONFIG_HOME nor HOME is set");
  return *base / app_->context.config.identifier;
}

Result<std::filesystem::path> PathResolver::download_dir() const {
  if (auto p = user_dir("DOWNLOAD")) return *p;
  if (auto h = home()) return *h / "Downloads";
  return fail("unable to resolve the Downloads folder");
}

std::filesystem::path PathResolver::temp_dir() const {
  std::error_code ec;
  auto p = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : p;
}

Result<std::filesystem::path> PathResolver::base_dir(BaseDirectory directory) const {
  using enum BaseDirectory;
  const auto& identifier = app_->context.config.identifier;
  auto need = [](std::optional<std::filesystem::path> p, const char* what) -> Result<std::filesystem::path> {
    if (p) return *p;
    return fail(std::string("unable to resolve the ") + what + " folder");
  };
  auto user = [&](std::string_view name, const char* what) -> Result<std::filesystem::path> {
    if (auto p = user_dir(name)) return *p;
    return fail(std::string("the ") + what + " folder is not set in user-dirs.dirs");
  };
  auto data = home_relative("XDG_DATA_HOME", ".local/share");
  auto cache = home_relative("XDG_CACHE_HOME", ".cache");
  switch (directory) {
    case Audio: return user("MUSIC", "music");
    case Cache: return need(cache, "cache");
    case Config: return need(config_home(), "configuration");
    case Data:
    case LocalData: return need(data, "data");
    case Document: return user("DOCUMENTS", "documents");
    case Download: return download_dir();
    case Picture: return user("PICTURES", "pictures");
    case Public: return user("PUBLICSHARE", "public");
    case Video: return user("VIDEOS", "videos");
    case Resource: return fail("the program has no resource folder: its resources are built into the executable");
    case Temp: return temp_dir();
    case AppConfig: return app_config_dir();
    case AppData:
    case AppLocalData: return need(data ? std::optional(*data / identifier) : std::nullopt, "data");
    case AppCache: return need(cache ? std::optional(*cache / identifier) : std::nullopt, "cache");
    case AppLog: return need(data ? std::optional(*data / identifier / "logs") : std::nullopt, "log");
    case Desktop:
      if (auto p = user_dir("DESKTOP")) return *p;
      return need(home() ? std::optional(*home() / "Desktop") : std::nullopt, "desktop");
    case Executable: return need(home_relative("XDG_BIN_HOME", ".local/bin"), "executable");
    case Font: return need(data ? std::optional(*data / "fonts") : std::nullopt, "fonts");
    case Home: return need(home(), "home");
    case Runtime: return need(env_path("XDG_RUNTIME_DIR"), "runtime");
    case Template: return user("TEMPLATES", "templates");
  }
  return fail("unknown base folder");
}

}  // namespace platform
