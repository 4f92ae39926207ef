// Launch at login on Linux: an XDG autostart entry named after the product.
#include <memory>

#include "autostart_entry.h"
#include "platform/services/autostart.h"
#include "running_executable.h"
#include "xdg_paths_linux.h"

namespace platform {
namespace {

class AutostartLinux final : public Autostart {
 public:
  AutostartLinux(std::vector<std::string> args, std::optional<std::string> app_name)
      : args_(std::move(args)), app_name_(std::move(app_name)) {}

  Status initialize(App& app) override {
    auto executable = running_executable_path();
    if (!executable) return std::unexpected(executable.error());
    std::string name = app_name_.value_or(app.package_info().name);
    if (!services::is_plain_file_name(name)) return fail("invalid launch-at-login entry name: " + name);
    file_.emplace(services::AutostartEntry{std::move(name), std::move(*executable), args_});
    return {};
  }

  Result<bool> is_enabled() override {
    if (!file_) return fail("launch at login is not initialized");
    return file_->is_enabled();
  }
  Status enable() override {
    if (!file_) return fail("launch at login is not initialized");
    return file_->enable();
  }
  Status disable() override {
    if (!file_) return fail("launch at login is not initialized");
    return file_->disable();
  }

 private:
  std::vector<std::string> args_;
  std::optional<std::string> app_name_;
  std::optional<services::AutostartFile> file_;
};

}  // namespace

std::unique_ptr<Autostart> Autostart::create(std::vector<std::string> args, std::optional<std::string> app_name) {
  return std::make_unique<AutostartLinux>(std::move(args), std::move(app_name));
}

}  // namespace platform
