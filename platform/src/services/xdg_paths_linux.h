// Per-user folders after the XDG base-directory rules, read from the environment on every call
// (tests point them at temporary folders), and the running executable's path.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/error.h"

namespace platform::services {

// $HOME, else the password database's home folder.
Result<std::filesystem::path> home_dir();
// $XDG_CONFIG_HOME when set and absolute, else ~/.config.
Result<std::filesystem::path> xdg_config_home();
// $XDG_DATA_HOME when set and absolute, else ~/.local/share.
Result<std::filesystem::path> xdg_data_home();
// $XDG_CACHE_HOME when set and absolute, else ~/.cache.
Result<std::filesystem::path> xdg_cache_home();

// A folder `<base>/<name>` that only this user can enter: created with mode 0700 when missing, and
// refused when it is a symbolic link, not ours, or open to group or others. The base is
// $XDG_RUNTIME_DIR, or $XDG_CACHE_HOME (~/.cache) when that is unset.
Result<std::filesystem::path> private_runtime_dir(std::string_view name);

// A single file or folder name: not empty, not "." or "..", no '/' and no NUL.
bool is_plain_file_name(std::string_view name);

}  // namespace platform::services
