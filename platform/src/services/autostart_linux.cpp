// Launch at login on Linux: an XDG autostart entry named after the product.
#include "autostart_entry.h"
#include "login_entry.h"
#include "xdg_paths_linux.h"

namespace platform::services {

Result<std::unique_ptr<LoginEntry>> make_login_entry(const std::string& name,
                                                     const std::filesystem::path& executable,
                                                     const std::vector<std::string>& args) {
  if (!is_plain_file_name(name)) return fail("invalid launch-at-login entry name: " + name);
  return std::make_unique<AutostartFile>(AutostartEntry{name, executable, args});
}

}  // namespace platform::services
