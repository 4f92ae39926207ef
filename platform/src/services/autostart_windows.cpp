// Launch at login on Windows: a value under the current user's Run key named after the product.
#include "login_entry.h"
#include "run_entry_windows.h"

namespace platform::services {

Result<std::unique_ptr<LoginEntry>> make_login_entry(const std::string& name,
                                                     const std::filesystem::path& executable,
                                                     const std::vector<std::string>& args) {
  auto entry = RunEntry::make(name, executable, args);
  if (!entry) return std::unexpected(entry.error());
  return std::make_unique<RunEntry>(std::move(*entry));
}

}  // namespace platform::services
