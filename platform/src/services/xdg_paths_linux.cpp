#include "xdg_paths_linux.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform::services {
namespace {

std::string errno_text(int err) { return std::strerror(err); }

Result<std::filesystem::path> from_env_or_home(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return std::filesystem::path(value);
  auto home = home_dir();
  if (!home) return std::unexpected(home.error());
  return *home / fallback;
}

}  // namespace

Result<std::filesystem::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::filesystem::path(home);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return std::filesystem::path(found->pw_dir);
  return fail("the home folder cannot be determined");
}

Result<std::filesystem::path> xdg_config_home() { return from_env_or_home("XDG_CONFIG_HOME", ".config"); }
Result<std::filesystem::path> xdg_data_home() { return from_env_or_home("XDG_DATA_HOME", ".local/share"); }
Result<std::filesystem::path> xdg_cache_home() { return from_env_or_home("XDG_CACHE_HOME", ".cache"); }

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

Result<std::filesystem::path> private_runtime_dir(std::string_view name) {
  if (!is_plain_file_name(name)) return fail("invalid runtime folder name");
  std::filesystem::path base;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    base = runtime;
  } else {
    auto cache = xdg_cache_home();
    if (!cache) return std::unexpected(cache.error());
    base = *cache;
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
  }
  std::filesystem::path dir = base / std::string(name);
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return fail("cannot create " + dir.string() + ": " + errno_text(errno));
  // lstat: a link planted in our place must not redirect the lock and socket elsewhere.
  struct stat info {};
  if (lstat(dir.c_str(), &info) != 0) return fail("cannot inspect " + dir.string() + ": " + errno_text(errno));
  if (!S_ISDIR(info.st_mode)) return fail(dir.string() + " is not a folder");
  if (info.st_uid != geteuid()) return fail(dir.string() + " belongs to another user");
  if ((info.st_mode & 077) != 0) return fail(dir.string() + " is open to other users");
  return dir;
}

}  // namespace platform::services
