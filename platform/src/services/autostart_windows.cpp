// Launch at login on Windows: a value under the current user's Run key named after the product.
#include <memory>

#include "platform/services/autostart.h"
#include "run_entry_windows.h"
#include "running_executable.h"

namespace platform {
namespace {

class AutostartWindows final : public Autostart {
 public:
  AutostartWindows(std::vector<std::string> args, std::optional<std::string> app_name)
      : args_(std::move(args)), app_name_(std::move(app_name)) {}

  Status initialize(App& app) override {
    // Taken now: the entry names the executable that runs, wherever an update puts the next one.
    auto executable = running_executable_path();
    if (!executable) return std::unexpected(executable.error());
    auto entry = services::RunEntry::make(app_name_.value_or(app.package_info().name), *executable, args_);
    if (!entry) return std::unexpected(entry.error());
    entry_.emplace(std::move(*entry));
    return {};
  }

  Result<bool> is_enabled() override {
    if (!entry_) return fail("launch at login is not initialized");
    return entry_->is_enabled();
  }
  Status enable() override {
    if (!entry_) return fail("launch at login is not initialized");
    return entry_->enable();
  }
  Status disable() override {
    if (!entry_) return fail("launch at login is not initialized");
    return entry_->disable();
  }

 private:
  std::vector<std::string> args_;
  std::optional<std::string> app_name_;
  std::optional<services::RunEntry> entry_;
};

}  // namespace

std::unique_ptr<Autostart> Autostart::create(std::vector<std::string> args,
                                             std::optional<std::string> app_name) {
  return std::make_unique<AutostartWindows>(std::move(args), std::move(app_name));
}

}  // namespace platform
