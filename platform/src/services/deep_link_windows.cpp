// Deep links on Windows: each scheme registered under the current user's classes.
#include "deep_link_registration.h"
#include "url_scheme_windows.h"

namespace platform::services {

Status register_deep_link_schemes(const DeepLinkHandler& handler) {
  for (const auto& scheme : handler.schemes)
    if (auto registered = register_url_scheme(scheme, handler.executable); !registered) return registered;
  return {};
}

}  // namespace platform::services
