// The framework's own page modules ("plugin:window|…", "plugin:event|…", …), served by the core on
// top of the runtime backend. The window, menu, tray, webview, image, path and app modules each live
// in <module>_module.cpp with one table of their operations (see page_module.h); the event module
// and resource handles are here. Arguments and answers (JSON):
//
//   event    listen {event, handler, target?} -> id; unlisten {event?, eventId: the page's handler id}
//            -> null (only the calling window's listeners);
//            emit {event, payload?} -> null (every target); emit_to {target: label | {label},
//            event, payload?} -> null (that window's page listeners only).
//   resources close {rid} -> null.
// Any other operation of these modules is rejected with a text naming it.
#pragma once

#include <memory>
#include <string_view>

#include "platform/command.h"

namespace platform {
struct AppShared;
namespace detail {

// True when `module` is one of the framework's own modules.
bool is_core_module(std::string_view module);
// Serves `call` (module and operation split from its name) and answers it.
void handle_core_command(const std::shared_ptr<AppShared>& shared, std::string_view module,
                         std::string_view operation, Invoke& call);

}  // namespace detail
}  // namespace platform
