// Deep links: the schemes come from the "deep-link" settings, links arrive on the command line (at
// start, or handed over by a later start). Only the registration differs between systems.
#include "platform/services/deep_link.h"

#include "deep_link_registration.h"
#include "deep_link_rules.h"
#include "running_executable.h"

namespace platform {
namespace {

class DeepLinkService final : public DeepLink {
 public:
  Status initialize(App& app) override {
    const auto& plugins = app.context().config.plugins;
    auto settings = plugins.is_object() ? plugins.find("deep-link") : plugins.end();
    handler_.schemes =
        settings != plugins.end() ? services::deep_link_schemes(*settings) : std::vector<std::string>{};
    handler_.identifier = app.context().config.identifier;
    handler_.name = app.package_info().name;
    if (auto executable = running_executable_path()) handler_.executable = *executable;
    current_ = link_from_args(app.args());
    return {};
  }

  Status register_all() override {
    if (handler_.schemes.empty()) return {};
    if (handler_.executable.empty()) return fail("the executable's path cannot be determined");
    return services::register_deep_link_schemes(handler_);
  }

  Result<std::optional<std::vector<Url>>> get_current() override {
    if (!current_) return std::optional<std::vector<Url>>();
    return std::optional<std::vector<Url>>(std::vector<Url>{*current_});
  }

  std::optional<Url> link_from_args(const std::vector<std::string>& args) const override {
    return services::deep_link_from_args(args, handler_.schemes);
  }

 private:
  services::DeepLinkHandler handler_;
  std::optional<Url> current_;  // the start-time link; fixed after initialize
};

}  // namespace

std::unique_ptr<DeepLink> DeepLink::create() {
  return std::make_unique<DeepLinkService>();
}

}  // namespace platform
