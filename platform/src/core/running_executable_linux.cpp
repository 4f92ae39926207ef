#include <string>
#include <string_view>
#include <system_error>

#include "running_executable.h"

namespace platform {

Result<std::filesystem::path> running_executable_path() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail("the running executable cannot be found: " + ec.message());
  if (!path.is_absolute()) return fail("the running executable cannot be found");
  // The kernel names a file that was renamed over or unlinked "<path> (deleted)"; after an update
  // the new executable sits at <path>.
  std::string text = path.string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (text.ends_with(kDeleted)) path = text.substr(0, text.size() - kDeleted.size());
  return path;
}

}  // namespace platform
