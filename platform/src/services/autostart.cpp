// Launch at login: an entry named after the product (or the name the program gives) that runs this
// executable with the configured arguments. Only the entry differs between systems.
#include "platform/services/autostart.h"

#include <memory>

#include "login_entry.h"
#include "running_executable.h"

namespace platform {
namespace {

class AutostartService final : public Autostart {
 public:
  AutostartService(std::vector<std::string> args, std::optional<std::string> app_name)
      : args_(std::move(args)), app_name_(std::move(app_name)) {}

  Status initialize(App& app) override {
    // Taken now: the entry names the executable that runs, wherever an update puts the next one.
    auto executable = running_executable_path();
    if (!executable) return std::unexpected(executable.error());
    auto entry = services::make_login_entry(app_name_.value_or(app.package_info().name), *executable, args_);
    if (!entry) return std::unexpected(entry.error());
    entry_ = std::move(*entry);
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
  std::unique_ptr<services::LoginEntry> entry_;
};

}  // namespace

std::unique_ptr<Autostart> Autostart::create(std::vector<std::string> args,
                                             std::optional<std::string> app_name) {
  return std::make_unique<AutostartService>(std::move(args), std::move(app_name));
}

}  // namespace platform
