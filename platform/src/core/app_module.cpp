// The page's app module ("plugin:app|…"): name, version, identifier, framework_version -> text;
// supports_multiple_windows -> true (a desktop opens any number of windows); bundle_type -> null
// (the program is not made by a bundler).
#include <array>

#include "page_module.h"

namespace platform::detail {
namespace {

void name(const ModuleCall& c) {
  c.resolve(c.shared->context.config.product_name);
}
void version(const ModuleCall& c) {
  c.resolve(c.shared->context.product_info.version.to_string());
}
void identifier(const ModuleCall& c) {
  c.resolve(c.shared->context.config.identifier);
}
void multiple_windows(const ModuleCall& c) {
  c.resolve(true);
}
void bundle_type(const ModuleCall& c) {
  c.resolve(nullptr);
}
// The desktop framework ships with the program, so it shares its release number.
void framework_version(const ModuleCall& c) {
  c.resolve("0.1.0");
}

constexpr std::string_view kBackButton =
    "is only available on Android: the app's listeners serve its back button";

constexpr std::array kAppOperations = {
    Operation{"bundle_type", bundle_type},
    Operation{"framework_version", framework_version},
    Operation{"identifier", identifier},
    Operation{"name", name},
    Operation{"register_listener", nullptr, kBackButton},
    Operation{"remove_listener", nullptr, kBackButton},
    Operation{"supports_multiple_windows", multiple_windows},
    Operation{"version", version},
};

}  // namespace

void handle_app_module(const std::shared_ptr<AppShared>& shared, std::string_view op, Invoke& call) {
  run_operation(kAppOperations, shared, "app", op, call);
}

}  // namespace platform::detail
