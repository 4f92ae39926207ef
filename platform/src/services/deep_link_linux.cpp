// Deep links on Linux: the schemes are registered through a handler desktop entry and
// mimeapps.list; links arrive on the command line (at start, or handed over by a later start).
#include "deep_link_rules.h"
#include "platform/services/deep_link.h"
#include "scheme_registration.h"
#include "running_executable.h"
#include "xdg_paths_linux.h"

namespace platform {
namespace {

class DeepLinkLinux final : public DeepLink {
 public:
  Status initialize(App& app) override {
    const auto& plugins = app.context().config.plugins;
    auto settings = plugins.is_object() ? plugins.find("deep-link") : plugins.end();
    schemes_ = settings != plugins.end() ? services::deep_link_schemes(*settings) : std::vector<std::string>{};
    handler_.desktop_id = app.context().config.identifier + ".desktop";
    handler_.name = app.package_info().name;
    handler_.schemes = schemes_;
    if (auto executable = running_executable_path()) handler_.executable = *executable;
    current_ = link_from_args(app.args());
    return {};
  }

  Status register_all() override {
    if (schemes_.empty()) return {};
    if (handler_.executable.empty()) return fail("the executable's path cannot be determined");
    return services::register_scheme_handler(handler_);
  }

  Result<std::optional<std::vector<Url>>> get_current() override {
    if (!current_) return std::optional<std::vector<Url>>();
    return std::optional<std::vector<Url>>(std::vector<Url>{*current_});
  }

  std::optional<Url> link_from_args(const std::vector<std::string>& args) const override {
    return services::deep_link_from_args(args, schemes_);
  }

 private:
  std::vector<std::string> schemes_;
  services::SchemeHandler handler_;
  std::optional<Url> current_;  // the start-time link; fixed after initialize
};

}  // namespace

std::unique_ptr<DeepLink> DeepLink::create() { return std::make_unique<DeepLinkLinux>(); }

}  // namespace platform
