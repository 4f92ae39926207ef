#include <cerrno>
#include <cstdio>
#include <cstring>

#include "atomic_file.h"
#include "autostart_entry.h"
#include "glib_holders_linux.h"
#include "xdg_paths_linux.h"

namespace platform::services {

Result<std::filesystem::path> AutostartFile::path() const {
  if (!is_plain_file_name(entry_.name)) return fail("invalid launch-at-login entry name");
  auto config = xdg_config_home();
  if (!config) return std::unexpected(config.error());
  return *config / "autostart" / (entry_.name + ".desktop");
}

Result<bool> AutostartFile::is_enabled() const {
  auto file = path();
  if (!file) return std::unexpected(file.error());
  std::error_code ec;
  if (!std::filesystem::exists(*file, ec)) {
    if (ec) return fail("cannot inspect " + file->string() + ": " + ec.message());
    return false;
  }
  GKeyFilePtr keys(g_key_file_new());
  GErrorPtr error;
  if (!g_key_file_load_from_file(keys.get(), file->c_str(), G_KEY_FILE_NONE, GErrorOut(error)))
    return fail("cannot read " + file->string() + ": " + error_text(error));
  auto flag = [&](const char* key, bool fallback) {
    GErrorPtr missing;
    gboolean value = g_key_file_get_boolean(keys.get(), G_KEY_FILE_DESKTOP_GROUP, key, GErrorOut(missing));
    return missing ? fallback : value != FALSE;
  };
  return !flag(G_KEY_FILE_DESKTOP_KEY_HIDDEN, false) && flag("X-GNOME-Autostart-enabled", true);
}

Status AutostartFile::enable() const {
  auto file = path();
  if (!file) return std::unexpected(file.error());
  auto text = autostart_entry_text(entry_);
  if (!text) return std::unexpected(text.error());
  std::error_code ec;
  std::filesystem::create_directories(file->parent_path(), ec);
  if (ec) return fail("cannot create " + file->parent_path().string() + ": " + ec.message());
  return write_file_atomically(*file, *text);
}

Status AutostartFile::disable() const {
  auto file = path();
  if (!file) return std::unexpected(file.error());
  if (std::remove(file->c_str()) != 0 && errno != ENOENT)
    return fail("cannot remove " + file->string() + ": " + std::strerror(errno));
  return {};
}

}  // namespace platform::services
