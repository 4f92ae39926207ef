// The framework's own page modules ("plugin:window|…", "plugin:event|…", …), served by the core on
// top of the runtime backend. Arguments and answers (JSON):
//
//   window   label? (default: the calling window). Queries: inner_size -> {width, height};
//            is_maximized, is_minimized, is_visible, is_decorated, is_fullscreen, is_focused,
//            is_resizable, is_closable, is_minimizable, is_maximizable, is_enabled,
//            is_always_on_top -> bool; title -> text; scale_factor -> 1.0; get_all_windows ->
//            [labels]; theme -> null. Actions: minimize, toggle_maximize, internal_toggle_maximize,
//            close, start_dragging -> null.
//   event    listen {event, handler, target?} -> id; unlisten {event?, eventId: the page's handler id}
//            -> null (only the calling window's listeners);
//            emit {event, payload?} -> null (every target); emit_to {target: label | {label},
//            event, payload?} -> null (that window's page listeners only).
//   menu     new {kind: "Menu"|"MenuItem"|"CheckMenuItem"|"Separator", options: {id?, text?, enabled?,
//            checked?, items?: [[rid, kind] | options-with-kind]}} -> [rid, id];
//            append/prepend {rid, items: [[rid, kind], …]}; insert {rid, items, position};
//            items {rid} -> [[rid, kind, id], …]; popup {rid, window?}; text/set_text {rid, text?};
//            is_enabled/set_enabled {rid, enabled?}; is_checked/set_checked {rid, checked?};
//            remove {rid, item: [rid, kind]}; remove_at {rid, position}.
//            Activating an item reaches the application's menu listeners like a tray menu item.
//   app      name, version, identifier -> text; supports_multiple_windows -> false; bundle_type -> null;
//            register_listener / remove_listener -> null.
//   path     basename {path, ext?}, dirname {path}, extname {path}, is_absolute {path},
//            join {paths}, normalize {path}, resolve {paths} (pure text operations).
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
