#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "atomic_file.h"
#include "glib_holders_linux.h"
#include "scheme_registration.h"
#include "xdg_paths_linux.h"

namespace platform::services {
namespace {

constexpr const char* kDefaults = "Default Applications";
constexpr const char* kAdded = "Added Associations";
constexpr std::size_t kMaxMimeAppsBytes = 4 * 1024 * 1024;

}  // namespace

Status set_default_scheme_handler(const std::filesystem::path& requested, const std::vector<std::string>& schemes,
                                  const std::string& desktop_id) {
  std::error_code ec;
  // A linked mimeapps.list (kept in a dotfiles folder, say) is updated where it lives.
  std::filesystem::path file = std::filesystem::is_symlink(requested, ec)
                                   ? std::filesystem::weakly_canonical(requested, ec)
                                   : requested;
  std::string before;
  mode_t mode = 0644;
  GKeyFilePtr keys(g_key_file_new());
  if (struct stat info {}; ::stat(file.c_str(), &info) == 0) {
    mode = info.st_mode & 07777;
    auto text = read_small_file(file, kMaxMimeAppsBytes);
    if (!text) return std::unexpected(text.error());
    before = *text;
    GErrorPtr error;
    if (!g_key_file_load_from_data(keys.get(), before.data(), before.size(),
                                   GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
                                   GErrorOut(error)))
      return fail("cannot parse " + file.string() + ": " + error_text(error));
  } else if (errno != ENOENT) {
    return fail("cannot inspect " + file.string());
  }

  for (const auto& scheme : schemes) {
    const std::string key = "x-scheme-handler/" + scheme;
    g_key_file_set_string(keys.get(), kDefaults, key.c_str(), desktop_id.c_str());
    gsize count = 0;
    GStrvPtr existing(g_key_file_get_string_list(keys.get(), kAdded, key.c_str(), &count, nullptr));
    std::vector<const gchar*> list{desktop_id.c_str()};
    for (gsize i = 0; i < count; ++i)
      if (desktop_id != existing.get()[i]) list.push_back(existing.get()[i]);
    g_key_file_set_string_list(keys.get(), kAdded, key.c_str(), list.data(), list.size());
  }

  gsize size = 0;
  GCharsPtr after(g_key_file_to_data(keys.get(), &size, nullptr));
  if (std::string_view(after.get(), size) == before) return {};
  std::filesystem::create_directories(file.parent_path(), ec);
  return write_file_atomically(file, std::string_view(after.get(), size), mode);
}

Status register_scheme_handler(const SchemeHandler& handler) {
  if (!is_plain_file_name(handler.desktop_id)) return fail("invalid desktop entry id");
  auto data = xdg_data_home();
  if (!data) return std::unexpected(data.error());
  auto config = xdg_config_home();
  if (!config) return std::unexpected(config.error());
  auto text = scheme_handler_entry_text(handler);
  if (!text) return std::unexpected(text.error());
  const auto applications = *data / "applications";
  std::error_code ec;
  std::filesystem::create_directories(applications, ec);
  if (ec) return fail("cannot create " + applications.string() + ": " + ec.message());
  // Registered at every start: rewrite the entry only when it changed, so that desktops watching the
  // folder do not rescan it each time.
  const auto entry = applications / handler.desktop_id;
  if (auto existing = read_small_file(entry, text->size() + 1); !existing || *existing != *text)
    if (auto written = write_file_atomically(entry, *text); !written) return written;
  return set_default_scheme_handler(*config / "mimeapps.list", handler.schemes, handler.desktop_id);
}

}  // namespace platform::services
