#include "run_entry_windows.h"

#include "registry_windows.h"
#include "core/wide_text_windows.h"
#include "core/windows_argument.h"

namespace platform::services {

using detail::quote_windows_argument;
using detail::to_wide;

Result<RunEntry> RunEntry::make(const std::string& name, const std::filesystem::path& executable,
                                const std::vector<std::string>& args) {
  auto wide_name = to_wide(name);
  if (!wide_name || wide_name->empty()) return fail("invalid launch-at-login entry name: " + name);
  std::wstring command = quote_windows_argument(executable.native());
  for (const auto& arg : args) {
    auto wide = to_wide(arg);
    if (!wide) return fail("a launch-at-login argument is not valid text");
    command += L" " + quote_windows_argument(*wide);
  }
  return RunEntry(std::move(*wide_name), std::move(command));
}

Result<bool> RunEntry::is_enabled() const {
  auto value = read_registry_text(HKEY_CURRENT_USER, kRunKey, name_);
  if (!value) return std::unexpected(value.error());
  return value->has_value();
}

Status RunEntry::enable() const {
  return set_registry_text(HKEY_CURRENT_USER, kRunKey, name_, command_);
}

Status RunEntry::disable() const {
  return delete_registry_value(HKEY_CURRENT_USER, kRunKey, name_);
}

}  // namespace platform::services
