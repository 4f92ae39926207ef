// The launch-at-login entry: an XDG autostart desktop entry that runs the executable.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "login_entry.h"
#include "platform/error.h"

namespace platform::services {

struct AutostartEntry {
  std::string name;                    // also names the file: <name>.desktop
  std::filesystem::path executable;
  std::vector<std::string> args;
};

Result<std::string> autostart_entry_text(const AutostartEntry& entry);

// The entry's file in $XDG_CONFIG_HOME/autostart, read and written as the XDG autostart rules
// and the common session managers understand it.
class AutostartFile final : public LoginEntry {
 public:
  explicit AutostartFile(AutostartEntry entry) : entry_(std::move(entry)) {}
  Result<std::filesystem::path> path() const;
  // The file exists and neither hides the entry nor switches it off.
  Result<bool> is_enabled() const override;
  Status enable() const override;
  Status disable() const override;

 private:
  AutostartEntry entry_;
};

}  // namespace platform::services
