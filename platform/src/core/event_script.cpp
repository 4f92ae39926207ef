// The script that hands an event to a page's listeners.
#include "runtime_backend.h"

namespace platform::detail {

std::string event_delivery_script(std::string_view event, const Json& payload) {
  Json message = {{"event", std::string(event)}, {"payload", payload}};
  // ASCII-only output, with broken UTF-8 replaced, keeps the script text valid for any payload.
  return "window.__DESKTOP__ && window.__DESKTOP__.__deliver(" +
         message.dump(-1, ' ', true, Json::error_handler_t::replace) + ")";
}

}  // namespace platform::detail
