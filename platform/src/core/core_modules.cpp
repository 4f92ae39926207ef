// The framework's own page modules (see core_modules.h).
#include "core_modules.h"

#include <array>

#include "app_shared.h"

namespace platform::detail {

bool is_core_module(std::string_view module) {
  static constexpr std::array<std::string_view, 9> kModules = {"window", "event", "menu",      "app",      "path",
                                                               "tray",   "webview", "image", "resources"};
  for (auto m : kModules)
    if (m == module) return true;
  return false;
}

void handle_core_command(const std::shared_ptr<AppShared>&, std::string_view module, std::string_view operation,
                         Invoke& call) {
  call.responder.reject("plugin:" + std::string(module) + "|" + std::string(operation) +
                        " is not supported by this desktop framework");
}

}  // namespace platform::detail
