#include "setup.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app_state.h"
#include "config.h"
#include "menu_dispatch.h"
#include "platform/fatal.h"
#include "platform/json.h"
#include "platform/menu.h"
#include "platform/services/autostart.h"
#include "platform/services/deep_link.h"
#include "platform/startup_trace.h"
#include "platform/window.h"
#include "require_service.h"
#include "routes.h"
#include "titlebar.h"
#include "updates.h"
#include "window_hooks.h"

namespace velvaro {
namespace {

platform::Status create_main_window(const platform::App& app, const std::string& script, const std::string& origin) {
  auto window = platform::WindowBuilder(app, kMainWindow, platform::LocalPage{"index.html"})
                    .title(kProductName)
                    .inner_size(1280, 800)
                    .min_inner_size(980, 640)
                    .center()
                    .decorations(false)
                    .initialization_script(script)
                    .on_navigation([app, origin](const platform::Url& url) { return navigation_filter(app, origin, url); })
                    .on_new_window([app](const platform::Url& url) { new_window_filter(app, url); })
                    .on_download([app](const platform::Window& target, platform::DownloadEvent& event) {
                      return download_hook(app, target, event);
                    })
                    .build();
  if (!window) return std::unexpected(window.error());
  return {};
}

struct TrayMenu {
  platform::Menu menu;
  platform::MenuItem restart;
  platform::CheckMenuItem autostart;
};

platform::Result<TrayMenu> create_tray_menu(const platform::App& app) {
  auto item = [&](const char* id, const char* text, bool enabled) {
    return platform::make_menu_item(app, id, text, enabled);
  };
  auto open = item("menu-open", "Velvaro öffnen", true);
  if (!open) return std::unexpected(open.error());
  auto new_issue = item("menu-new-issue", "Neues Issue", true);
  if (!new_issue) return std::unexpected(new_issue.error());
  auto inbox = item("menu-inbox", "Inbox", true);
  if (!inbox) return std::unexpected(inbox.error());
  auto myspace = item("menu-myspace", "My Space", true);
  if (!myspace) return std::unexpected(myspace.error());
  // The check mark starts as the service reports it; a failed query counts as not enabled.
  bool autostart_on = require_service<platform::Autostart>(app, "autostart").is_enabled().value_or(false);
  auto autostart = platform::make_check_menu_item(app, "menu-autostart", "Mit Windows starten", true, autostart_on);
  if (!autostart) return std::unexpected(autostart.error());
  auto check_updates = item("menu-check-updates", "Nach Updates suchen", true);
  if (!check_updates) return std::unexpected(check_updates.error());
  auto restart = item("menu-restart-update", "Kein Update ausstehend", false);
  if (!restart) return std::unexpected(restart.error());
  auto quit = item("menu-quit", "Velvaro beenden", true);
  if (!quit) return std::unexpected(quit.error());

  std::vector<platform::Separator> separators;
  for (int i = 0; i < 3; ++i) {
    auto separator = platform::make_separator(app);
    if (!separator) return std::unexpected(separator.error());
    separators.push_back(std::move(*separator));
  }
  auto menu = platform::make_menu(app, {*open, separators[0], *new_issue, *inbox, *myspace, separators[1], *autostart,
                                        *check_updates, *restart, separators[2], *quit});
  if (!menu) return std::unexpected(menu.error());
  return TrayMenu{std::move(*menu), std::move(*restart), std::move(*autostart)};
}

platform::Status create_tray_icon(const platform::App& app, platform::Menu menu) {
  platform::TrayIconBuilder builder(kMainTray);
  builder.tooltip(kProductName).menu(std::move(menu)).show_menu_on_left_click(false).on_tray_icon_event(tray_icon_callback);
  if (const auto& icon = app.context().default_window_icon) builder.icon(icon->to_image());
  auto tray = builder.build(app);
  if (!tray) return std::unexpected(tray.error());
  return {};
}

void start_deep_links(const platform::App& app) {
  auto& deep_link = require_service<platform::DeepLink>(app, "deep-link");
  (void)deep_link.register_all();  // registration failures are not the user's concern
  app.listen(platform::kDeepLinkEvent, [app](const platform::Json& payload) { deep_link_listener(app, payload); });
  auto current = require_service<platform::DeepLink>(app, "deep-link").get_current();
  if (!current || !*current) return;
  for (const auto& url : **current) navigate(app, deep_link_route(url));
}

}  // namespace

std::string initialization_script(std::string_view server_url) {
  std::string script = "window.__VX_SERVER__ = " + platform::json_string_literal(server_url) + ";";
  script.append(TITLEBAR_SCRIPT);
  return script;
}

platform::Status setup(platform::App& app) {
  const platform::App handle = app;
  platform::trace_startup("setup hook");

  auto state = std::make_shared<AppState>();
  state->server_url = settle_server_url(read_server_url(handle));
  const std::string origin = server_origin(state->server_url);
  const std::string script = initialization_script(state->server_url);
  handle.manage(std::move(state));
  platform::trace_startup("setup: configuration read, state registered");

  if (auto window = create_main_window(handle, script, origin); !window) return window;
  platform::trace_startup("setup: main window created");

  auto tray_menu = create_tray_menu(handle);
  if (!tray_menu) return std::unexpected(tray_menu.error());

  auto& app_state = handle.state<AppState>();
  app_state.restart_items.lock()->push_back(tray_menu->restart);
  *app_state.autostart_item.lock() = tray_menu->autostart;
  platform::trace_startup("setup: tray menu built");

  if (auto tray = create_tray_icon(handle, std::move(tray_menu->menu)); !tray) return tray;
  platform::trace_startup("setup: tray icon created");

  start_deep_links(handle);
  platform::trace_startup("setup: deep links");
  handle.async().spawn(periodic_update_task(handle));
  platform::trace_startup("setup: update task spawned");
  return {};
}

}  // namespace velvaro
