// The launch-at-login entry on Windows: a text value under the current user's Run key, named
// after the product, holding the quoted executable path and the launch arguments.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "login_entry.h"
#include "platform/error.h"

namespace platform::services {

inline constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class RunEntry final : public LoginEntry {
 public:
  // An error when `name` or an argument cannot be a registry value (not UTF-8, a NUL, an empty name).
  static Result<RunEntry> make(const std::string& name, const std::filesystem::path& executable,
                               const std::vector<std::string>& args);

  const std::wstring& name() const { return name_; }
  const std::wstring& command() const { return command_; }
  // The value exists.
  Result<bool> is_enabled() const override;
  Status enable() const override;
  // Removes the value; enabled or not before, it is gone after.
  Status disable() const override;

 private:
  RunEntry(std::wstring name, std::wstring command) : name_(std::move(name)), command_(std::move(command)) {}
  std::wstring name_;
  std::wstring command_;
};

}  // namespace platform::services
