// Deep links on Linux: the schemes are registered through a handler desktop entry and
// mimeapps.list.
#include "deep_link_registration.h"
#include "scheme_registration.h"

namespace platform::services {

Status register_deep_link_schemes(const DeepLinkHandler& handler) {
  return register_scheme_handler(
      SchemeHandler{handler.identifier + ".desktop", handler.name, handler.executable, handler.schemes});
}

}  // namespace platform::services
