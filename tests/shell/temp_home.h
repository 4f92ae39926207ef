// A temporary home for one test: HOME and the XDG folders (on Windows also APPDATA) point into a fresh
// folder that is removed afterwards, so tests never touch the real user's files and never share state.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace velvaro::testing {

// Sets an environment variable for this process; the value keeps every character of a path.
inline void set_env(const char* name, const std::filesystem::path& value) {
#ifdef _WIN32
  _wputenv_s(std::filesystem::path(name).c_str(), value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

class TempHome {
 public:
  TempHome() {
    std::random_device random;
    for (;;) {
      root_ = std::filesystem::temp_directory_path() / ("velvaro-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(root_)) break;
    }
    for (const char* sub : {"config", "data", "cache", "runtime", "state"}) std::filesystem::create_directories(root_ / sub);
    std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    set_env("HOME", root_);
    set_env("XDG_CONFIG_HOME", root_ / "config");
    set_env("XDG_DATA_HOME", root_ / "data");
    set_env("XDG_CACHE_HOME", root_ / "cache");
    set_env("XDG_RUNTIME_DIR", root_ / "runtime");
    set_env("XDG_STATE_HOME", root_ / "state");
    set_env("APPDATA", root_ / "config");
  }
  ~TempHome() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // The per-user configuration folder of the program (config.json, .window-state.json).
  std::filesystem::path config_dir() const { return root_ / "config" / "app.velvaro.desktop"; }

 private:
  std::filesystem::path root_;
};

}  // namespace velvaro::testing
