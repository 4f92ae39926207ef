// The access table resolved from the capability, and what the framework's real check makes of it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "defaults.h"
#include "generated_context.h"

namespace {

const platform::AccessTable& table() {
  static const platform::AppContext context = velvaro::generated_context(velvaro::make_asset_table());
  return context.access_table;
}

std::set<std::string> with_prefix(const std::string& prefix, std::initializer_list<const char*> commands) {
  std::set<std::string> names;
  for (const char* c : commands) names.insert(prefix + c);
  return names;
}

TEST(AccessTable, AllowsExactlyTheHundredCommandsWithOneGrantEach) {
  std::set<std::string> expected = with_prefix(
      "", {"desktop_focus_window", "desktop_notify", "desktop_set_badge", "desktop_set_context"});
  const auto add = [&](const std::string& module, std::initializer_list<const char*> commands) {
    expected.merge(with_prefix("plugin:" + module + "|", commands));
  };
  add("app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
              "supports_multiple_windows", "version", "framework_version"});
  add("event", {"emit", "emit_to", "listen", "unlisten"});
  add("image", {"from_bytes", "from_path", "new", "rgba", "size"});
  add("menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
               "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
               "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
               "set_text", "text"});
  add("path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
               "resolve_directory"});
  add("resources", {"close"});
  add("tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
               "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
               "set_visible"});
  add("webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"});
  add("window", {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
                 "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
                 "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
                 "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
                 "outer_position", "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme",
                 "title", "close", "minimize", "start_dragging", "toggle_maximize"});
  ASSERT_EQ(expected.size(), 100u);

  std::set<std::string> actual;
  for (const auto& [name, grants] : table().allowed) {
    actual.insert(name);
    ASSERT_EQ(grants.size(), 1u) << name;
    const auto& grant = grants[0];
    EXPECT_FALSE(grant.origin.local) << name;
    EXPECT_TRUE(grant.origin.pattern.has_value()) << name;
    EXPECT_EQ(grant.origin.pattern_text, velvaro::DEFAULT_SERVER_URL) << name;
    ASSERT_EQ(grant.windows.size(), 1u) << name;
    EXPECT_EQ(grant.windows[0].text(), "main") << name;
    EXPECT_TRUE(grant.webviews.empty()) << name;
    EXPECT_FALSE(grant.scope.has_value()) << name;
  }
  EXPECT_EQ(actual, expected);
  EXPECT_TRUE(table().denied.empty());
  EXPECT_TRUE(table().grant_scopes.empty());
  EXPECT_TRUE(table().module_scopes.empty());
  EXPECT_TRUE(table().has_own_manifest);
}

struct Call {
  const char* command;
  const char* window;
  bool local;
  std::string url;
  bool admitted;
};

TEST(AccessTable, CheckAdmitsOnlyTheBuiltInServerInMain) {
  const std::string server(velvaro::DEFAULT_SERVER_URL);
  const Call calls[] = {
      // The built-in server's pages, any path, query and fragment, in main.
      {"desktop_set_badge", "main", false, server + "/app?tab=inbox#top", true},
      {"desktop_notify", "main", false, server + "/", true},
      {"desktop_focus_window", "main", false, server, true},
      {"desktop_set_context", "main", false, server + "/acme/inbox", true},
      {"plugin:window|minimize", "main", false, server + "/app", true},
      {"plugin:window|close", "main", false, server + "/app", true},
      {"plugin:window|start_dragging", "main", false, server + "/app", true},
      {"plugin:window|toggle_maximize", "main", false, server + "/app", true},
      {"plugin:window|internal_toggle_maximize", "main", false, server + "/app", true},
      {"plugin:app|version", "main", false, server + "/app", true},
      // Window commands outside the default set and the four actions.
      {"plugin:window|maximize", "main", false, server + "/app", false},
      {"plugin:window|set_focus", "main", false, server + "/app", false},
      {"plugin:window|set_overlay_icon", "main", false, server + "/app", false},
      {"plugin:window|request_user_attention", "main", false, server + "/app", false},
      // No service command is granted.
      {"plugin:notification|notify", "main", false, server + "/app", false},
      {"plugin:opener|open_url", "main", false, server + "/app", false},
      {"plugin:updater|check", "main", false, server + "/app", false},
      {"plugin:autostart|enable", "main", false, server + "/app", false},
      // The local start page: nothing, not even the title bar's window actions.
      {"plugin:window|start_dragging", "main", true, "local://index.html", false},
      {"plugin:window|minimize", "main", true, "local://index.html", false},
      {"desktop_notify", "main", true, "local://index.html", false},
      // Other origins.
      {"desktop_set_context", "main", false, "https://other.example/app", false},
      {"desktop_set_context", "main", false, "https://evil.example/" + server, false},
      // Other windows.
      {"desktop_set_badge", "settings", false, server + "/app", false},
      {"desktop_set_badge", "Main", false, server + "/app", false},
      {"desktop_set_badge", "main2", false, server + "/app", false},
      {"desktop_set_badge", "", false, server + "/app", false},
      // Names no table holds.
      {"desktop_set_badges", "main", false, server + "/app", false},
      {"Desktop_notify", "main", false, server + "/app", false},
      {"plugin:window|Minimize", "main", false, server + "/app", false},
      {"window|minimize", "main", false, server + "/app", false},
      {"", "main", false, server + "/app", false},
  };
  for (const auto& call : calls) {
    const auto result =
        table().check(call.command, call.window, call.window, platform::CallerOrigin{call.local, call.url});
    EXPECT_EQ(result.has_value(), call.admitted) << call.command << " from " << call.url << " in " << call.window;
    if (result) {
      EXPECT_EQ(result->size(), 1u);
    }
  }
}

// The shipped program's server is https on its default port; other schemes, ports and hosts differ.
TEST(AccessTable, ShippedServerOriginIsExact) {
  if (velvaro::DEFAULT_SERVER_URL != "https://ondaro.velvaro.example") GTEST_SKIP() << "not the shipped URL";
  for (const char* url : {"http://ondaro.velvaro.example/app", "https://ondaro.velvaro.example:8443/app",
                          "https://x.ondaro.velvaro.example/app", "https://ondaro.velvaro.example.evil.example/",
                          "wss://ondaro.velvaro.example/"}) {
    EXPECT_FALSE(table().check("desktop_notify", "main", "main", platform::CallerOrigin{false, url})) << url;
  }
  EXPECT_TRUE(table().check("desktop_notify", "main", "main",
                            platform::CallerOrigin{false, "https://ondaro.velvaro.example:443/x"}));
}

}  // namespace
