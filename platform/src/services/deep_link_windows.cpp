// Deep links on Windows: each scheme registered under the current user's classes; links arrive on
// the command line (at start, or handed over by a later start).
#include "deep_link_rules.h"
#include "platform/services/deep_link.h"
#include "running_executable.h"
#include "url_scheme_windows.h"

namespace platform {
namespace {

class DeepLinkWindows final : public DeepLink {
 public:
  Status initialize(App& app) override {
    const auto& plugins = app.context().config.plugins;
    auto settings = plugins.is_object() ? plugins.find("deep-link") : plugins.end();
    schemes_ =
        settings != plugins.end() ? services::deep_link_schemes(*settings) : std::vector<std::string>{};
    if (auto executable = running_executable_path()) executable_ = *executable;
    current_ = link_from_args(app.args());
    return {};
  }

  Status register_all() override {
    if (schemes_.empty()) return {};
    if (executable_.empty()) return fail("the executable's path cannot be determined");
    for (const auto& scheme : schemes_)
      if (auto registered = services::register_url_scheme(scheme, executable_); !registered)
        return registered;
    return {};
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
  std::filesystem::path executable_;
  std::optional<Url> current_;  // the start-time link; fixed after initialize
};

}  // namespace

std::unique_ptr<DeepLink> DeepLink::create() {
  return std::make_unique<DeepLinkWindows>();
}

}  // namespace platform
