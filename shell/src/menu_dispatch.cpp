#include "menu_dispatch.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app_state.h"
#include "notifications.h"
#include "platform/fatal.h"
#include "platform/services/autostart.h"
#include "platform/services/opener.h"
#include "require_service.h"
#include "routes.h"
#include "setup.h"
#include "updates.h"

namespace velvaro {
namespace {

void focus_then_emit(const platform::App& app, const char* event) {
  focus_main_window(app);
  (void)app.emit(event, platform::Json(nullptr));
}

void quit(const platform::App& app) {
  if (auto requested = app.exit(0); !requested) {
    // The loop cannot take the request: end here all the same, with the regular code.
    std::fprintf(stderr, "failed to exit: %s\n", requested.error().message.c_str());
    std::fflush(stderr);
    std::_Exit(0);
  }
}

}  // namespace

void menu_event_callback(const platform::App& app, const platform::MenuEvent& event) {
  handle_menu_event(app, event.id);
}

void handle_menu_event(const platform::App& app, std::string_view id) {
  if (id == "menu-open" || id == "menu-show") {
    focus_main_window(app);
  } else if (id == "menu-quit") {
    quit(app);
  } else if (id == "menu-inbox") {
    navigate(app, route_path(app, "/inbox"));
  } else if (id == "menu-myspace") {
    navigate(app, "/my-space");
  } else if (id == "menu-website") {
    (void)require_service<platform::Opener>(app, "opener").open_url(kWebsiteUrl);
  } else if (id == "menu-zoom-in") {
    set_zoom(app, ZoomChange::by(kZoomStep));
  } else if (id == "menu-zoom-out") {
    set_zoom(app, ZoomChange::by(-kZoomStep));
  } else if (id == "menu-zoom-reset") {
    set_zoom(app, ZoomChange::reset());
  } else if (id == "menu-settings") {
    navigate(app, route_path(app, "/settings"));
  } else if (id == "menu-new-issue") {
    focus_then_emit(app, "desktop-new-issue");
  } else if (id == "menu-dashboard") {
    navigate(app, route_path(app, "/dashboard"));
  } else if (id == "menu-my-issues") {
    navigate(app, route_path(app, "/my-issues"));
  } else if (id == "menu-autostart") {
    toggle_autostart(app);
  } else if (id == "menu-check-updates") {
    app.async().spawn(manual_update_task(app));
  } else if (id == "menu-help-shortcuts") {
    focus_then_emit(app, "desktop-help");
  } else if (id == "menu-restart-update") {
    app.restart();
  }
}

void tray_icon_callback(const platform::App& app, const platform::TrayIconEvent& event) {
  using platform::TrayIconEvent;
  if (event.kind == TrayIconEvent::Kind::Click && event.button == platform::MouseButton::Left &&
      event.state == platform::ButtonState::Up) {
    focus_main_window(app);
  }
}

void set_zoom(const platform::App& app, ZoomChange change) {
  auto& state = app.state<AppState>();
  auto zoom = state.zoom.lock();
  double factor = 1.0;
  if (change.kind == ZoomChange::Kind::Step) {
    factor = *zoom + change.step;
    if (factor < kZoomMin) factor = kZoomMin;
    if (factor > kZoomMax) factor = kZoomMax;
  }
  *zoom = factor;
  // Applied every time, even unchanged: the page may have zoomed by itself meanwhile.
  if (auto window = app.get_window(kMainWindow)) (void)window->set_zoom(factor);
}

void toggle_autostart(const platform::App& app) {
  auto& autostart = require_service<platform::Autostart>(app, "autostart");
  bool enabled = autostart.is_enabled().value_or(false);
  auto changed = enabled ? autostart.disable() : autostart.enable();
  if (!changed) show_notification(app, "Autostart", "Einstellung konnte nicht geändert werden.");

  auto& state = app.state<AppState>();
  auto item = state.autostart_item.lock();
  if (*item) {
    // The mark mirrors the service's state, whatever the click did to it and whether the change worked.
    bool now = require_service<platform::Autostart>(app, "autostart").is_enabled().value_or(false);
    (void)(*item)->set_checked(now);
  }
}

}  // namespace velvaro
