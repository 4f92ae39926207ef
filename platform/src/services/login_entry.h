// The launch-at-login service's one system-specific part: the entry that starts the program at
// login. autostart.cpp holds the rest; the *_linux.cpp and *_windows.cpp twins make the entry.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform::services {

class LoginEntry {
 public:
  virtual ~LoginEntry() = default;
  // The entry exists and is switched on.
  virtual Result<bool> is_enabled() const = 0;
  virtual Status enable() const = 0;
  // Enabled or not before, it is off after.
  virtual Status disable() const = 0;
};

// The entry named `name` that runs `executable` with `args`; an error when `name` cannot name one.
Result<std::unique_ptr<LoginEntry>> make_login_entry(const std::string& name,
                                                     const std::filesystem::path& executable,
                                                     const std::vector<std::string>& args);

}  // namespace platform::services
