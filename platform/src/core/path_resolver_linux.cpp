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

// XDG_DOWNLOAD_DIR from user-dirs.dirs: `XDG_DOWNLOAD_DIR="$HOME/Downloads"`.
std::optional<std::filesystem::path> user_dirs_download() {
  auto cfg = config_home();
  auto h = home();
  if (!cfg) return std::nullopt;
  std::ifstream in(*cfg / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR=";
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
  if (auto p = user_dirs_download()) return *p;
  if (auto h = home()) return *h / "Downloads";
  return fail("unable to resolve the Downloads folder");
}

std::filesystem::path PathResolver::temp_dir() const {
  std::error_code ec;
  auto p = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : p;
}

}  // namespace platform
