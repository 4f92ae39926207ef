// The page modules' operations (window, menu, tray, web view, image, path, app) on the mock runtime:
// what each answers, and that an operation without a meaning here is refused with its reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "menu_node.h"
#include "platform/app.h"
#include "platform_mock/mock.h"

namespace {

using platform::Json;

// The commands the tests call, granted to local pages in every window.
const std::vector<std::string>& granted() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    const std::pair<const char*, std::vector<const char*>> modules[] = {
        {"window",
         {"activity_name",
          "available_monitors",
          "current_monitor",
          "cursor_position",
          "get_all_windows",
          "inner_position",
          "inner_size",
          "is_always_on_top",
          "is_closable",
          "is_decorated",
          "is_enabled",
          "is_focused",
          "is_maximizable",
          "is_minimizable",
          "is_resizable",
          "monitor_from_point",
          "outer_position",
          "outer_size",
          "primary_monitor",
          "scale_factor",
          "scene_identifier",
          "theme",
          "title"}},
        {"menu",
         {"new", "append", "items", "get", "is_checked", "set_accelerator", "create_default",
          "set_as_app_menu", "set_as_window_menu", "set_as_help_menu_for_nsapp",
          "set_as_windows_menu_for_nsapp", "set_icon"}},
        {"tray",
         {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_with_as_template", "set_icon_as_template",
          "set_menu", "set_tooltip", "set_title", "set_visible", "set_show_menu_on_left_click",
          "set_temp_dir_path"}},
        {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
        {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
        {"path", {"resolve_directory"}},
        {"app", {"register_listener", "remove_listener", "supports_multiple_windows", "bundle_type"}},
    };
    for (const auto& [module, ops] : modules)
      for (const char* op : ops) out.push_back("plugin:" + std::string(module) + "|" + op);
    return out;
  }();
  return all;
}

struct Fixture {
  std::optional<platform::App> app;

  Fixture() {
    auto context = platform_mock::test_context();
    platform_mock::grant(context.access_table, granted(), "local", "*");
    platform_mock::grant(context.access_table, granted(), "https://x.example", "*");
    platform::Builder builder;
    builder.setup([](platform::App& a) -> platform::Status {
      for (const char* label : {"main", "other"}) {
        auto w = platform::WindowBuilder(a, label, platform::LocalPage{"index.html"})
                     .title(label)
                     .inner_size(640, 480)
                     .build();
        if (!w) return std::unexpected(w.error());
      }
      return {};
    });
    auto built = builder.build(std::move(context), {"/bin/test"});
    EXPECT_TRUE(built);
    app = *built;
    EXPECT_TRUE(platform_mock::start(*app));
  }
  platform_mock::MockRuntime& rt() { return platform_mock::runtime(*app); }
  std::shared_ptr<platform_mock::Answer> call(const std::string& command, Json args = Json::object(),
                                              platform::CallerOrigin origin = platform_mock::local()) {
    return rt().invoke("main", command, std::move(args), std::move(origin));
  }
  // The answer's value, failing the test when the call was rejected.
  Json value(const std::string& command, Json args = Json::object()) {
    auto a = call(command, args);
    EXPECT_TRUE(a->ok()) << command << " " << args << " -> " << a->value();
    return a->value();
  }
};

struct Case {
  const char* command;
  Json args;
  Json expected;  // the resolved value, or a text the rejection holds
  bool rejected = false;
};

void check(Fixture& f, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    auto answer = f.call(c.command, c.args);
    ASSERT_TRUE(answer->answered()) << c.command;
    EXPECT_EQ(answer->ok(), !c.rejected) << c.command << " " << c.args << " -> " << answer->value();
    if (c.rejected)
      EXPECT_NE(answer->error().find(c.expected.get<std::string>()), std::string::npos)
          << c.command << " -> " << answer->error();
    else
      EXPECT_EQ(answer->value(), c.expected) << c.command << " " << c.args;
  }
}

Json monitor(const char* name, int x, int y, int w, int h, int work_h, double scale) {
  return Json{
      {"name", name},
      {"position", {{"x", x}, {"y", y}}},
      {"size", {{"width", w}, {"height", h}}},
      {"workArea", {{"position", {{"x", x}, {"y", y}}}, {"size", {{"width", w}, {"height", work_h}}}}},
      {"scaleFactor", scale}};
}

TEST(WindowModule, QueriesAnswerWhatTheRuntimeReports) {
  Fixture f;
  auto& w = *f.rt().window_mut("main");
  w.x = 2000, w.y = 50, w.border = 4, w.title_bar = 30, w.scale_factor = 2.0;
  w.focused = true, w.always_on_top = true, w.resizable = false, w.closable = false, w.minimizable = false,
  w.maximizable = false, w.enabled = false;
  auto& display = f.rt().display();
  display.monitors = {{"DP-1", 0, 0, 1920, 1080, 0, 0, 1920, 1040, 1.0, false},
                      {"HDMI-1", 1920, 0, 3840, 2160, 1920, 0, 3840, 2100, 2.0, true}};
  display.cursor_x = 7, display.cursor_y = 9;
  display.dark_theme = true;
  const Json dp = monitor("DP-1", 0, 0, 1920, 1080, 1040, 1.0);
  const Json hdmi = monitor("HDMI-1", 1920, 0, 3840, 2160, 2100, 2.0);
  check(f, {
               {"plugin:window|is_focused", {}, true},
               {"plugin:window|is_focused", {{"label", "other"}}, false},
               {"plugin:window|is_always_on_top", {}, true},
               {"plugin:window|is_resizable", {}, false},
               {"plugin:window|is_closable", {}, false},
               {"plugin:window|is_minimizable", {}, false},
               {"plugin:window|is_maximizable", {}, false},
               {"plugin:window|is_enabled", {}, false},
               {"plugin:window|is_enabled", {{"label", "other"}}, true},
               {"plugin:window|is_decorated", {}, true},
               {"plugin:window|scale_factor", {}, 2.0},
               {"plugin:window|theme", {}, "dark"},
               {"plugin:window|title", {{"label", "other"}}, "other"},
               {"plugin:window|inner_size", {}, {{"width", 1280}, {"height", 960}}},
               {"plugin:window|outer_size", {}, {{"width", 1288}, {"height", 994}}},
               {"plugin:window|inner_position", {}, {{"x", 2004}, {"y", 80}}},
               {"plugin:window|outer_position", {}, {{"x", 2000}, {"y", 50}}},
               {"plugin:window|cursor_position", {}, {{"x", 7}, {"y", 9}}},
               {"plugin:window|get_all_windows", {}, {"main", "other"}},
               {"plugin:window|available_monitors", {}, {dp, hdmi}},
               {"plugin:window|primary_monitor", {}, hdmi},
               {"plugin:window|current_monitor", {}, hdmi},
               {"plugin:window|current_monitor", {{"label", "other"}}, dp},
               {"plugin:window|monitor_from_point", {{"x", 1919.5}, {"y", 0}}, dp},
               {"plugin:window|monitor_from_point", {{"x", 1920}, {"y", 2159}}, hdmi},
               {"plugin:window|monitor_from_point", {{"x", -1}, {"y", 5}}, nullptr},
               {"plugin:window|monitor_from_point", {{"x", "1"}, {"y", 5}}, "needs the point", true},
               {"plugin:window|is_focused", {{"label", "gone"}}, "gone", true},
               {"plugin:window|activity_name",
                {},
                "plugin:window|activity_name is only available on Android",
                true},
               {"plugin:window|scene_identifier",
                {},
                "plugin:window|scene_identifier is only available on iOS",
                true},
           });
}

TEST(WindowModule, WithoutMonitorsThereIsNoPrimaryOrCurrentMonitor) {
  Fixture f;
  f.rt().display().monitors.clear();
  check(f, {
               {"plugin:window|available_monitors", {}, Json::array()},
               {"plugin:window|primary_monitor", {}, nullptr},
               {"plugin:window|current_monitor", {}, nullptr},
           });
}

TEST(PageModules, OperationsWithoutAMeaningHereAreRefusedWithTheirReason) {
  Fixture f;
  check(f,
        {
            {"plugin:menu|create_default", {}, "plugin:menu|create_default is not supported: ", true},
            {"plugin:menu|set_as_app_menu", {}, "show no menu bar", true},
            {"plugin:menu|set_as_window_menu", {}, "show no menu bar", true},
            {"plugin:menu|set_as_help_menu_for_nsapp", {}, "only available on macOS", true},
            {"plugin:menu|set_as_windows_menu_for_nsapp", {}, "only available on macOS", true},
            {"plugin:menu|set_icon", {}, "carry no icons", true},
            {"plugin:tray|set_icon_as_template", {}, "only available on macOS", true},
            {"plugin:tray|set_temp_dir_path", {}, "no file is written", true},
            {"plugin:webview|internal_toggle_devtools", {}, "without the web view's developer tools", true},
            {"plugin:app|register_listener",
             {},
             "plugin:app|register_listener is only available on Android",
             true},
            {"plugin:app|remove_listener", {}, "only available on Android", true},
            {"plugin:app|supports_multiple_windows", {}, true},
            {"plugin:app|bundle_type", {}, nullptr},
        });
}

TEST(MenuModule, ItemsAreFoundByIdAndCarryAccelerators) {
  Fixture f;
  auto zoom = f.value("plugin:menu|new",
                      {{"kind", "MenuItem"}, {"options", {{"id", "menu-zoom-in"}, {"text", "+"}}}});
  auto menu = f.value(
      "plugin:menu|new",
      {{"kind", "Menu"},
       {"options", {{"items", {{zoom[0], "MenuItem"}, {{"kind", "CheckMenuItem"}, {"id", "menu-check"}}}}}}});
  const Json rid = menu[0];
  auto check_item = f.value("plugin:menu|get", {{"rid", rid}, {"id", "menu-check"}});
  check(f,
        {
            {"plugin:menu|get", {{"rid", rid}, {"id", "menu-zoom-in"}}, {zoom[0], "MenuItem"}},
            {"plugin:menu|get", {{"rid", rid}, {"id", "nothing"}}, nullptr},
            {"plugin:menu|get", {{"rid", rid}}, "needs the item's `id`", true},
            {"plugin:menu|is_checked", {{"rid", check_item[0]}}, false},
            {"plugin:menu|is_checked",
             {{"rid", zoom[0]}},
             "plugin:menu|is_checked needs a check menu item",
             true},
            {"plugin:menu|set_accelerator", {{"rid", zoom[0]}, {"accelerator", "CmdOrCtrl+Plus"}}, nullptr},
            {"plugin:menu|set_accelerator", {{"rid", zoom[0]}, {"accelerator", 5}}, "a text or null", true},
            {"plugin:menu|set_accelerator", {{"rid", 999}, {"accelerator", nullptr}}, "not found", true},
        });
  auto changed = f.rt().find("menu_item_changed", "menu-zoom-in");
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->detail["accelerator"], "CmdOrCtrl+Plus");
  EXPECT_TRUE(f.call("plugin:menu|set_accelerator", {{"rid", zoom[0]}, {"accelerator", nullptr}})->ok());
  EXPECT_EQ(f.rt().find("menu_item_changed", "menu-zoom-in")->detail["accelerator"], nullptr);
}

// A 2 × 1 image in the mock's own file format.
std::vector<std::uint8_t> mock_image_file() {
  std::string bytes(platform_mock::kMockImageMagic);
  for (int b : {2, 1, 255, 0, 0, 255, 0, 0, 255, 128}) bytes.push_back(static_cast<char>(b));
  return {bytes.begin(), bytes.end()};
}

TEST(ImageModule, ImagesAreMadeDecodedAndReadBack) {
  Fixture f;
  auto made = f.value("plugin:image|new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}});
  auto decoded = f.value("plugin:image|from_bytes", {{"bytes", mock_image_file()}});
  auto raw =
      f.rt().invoke_bytes("main", "plugin:image|from_bytes", mock_image_file(), platform_mock::local());
  ASSERT_TRUE(raw->ok()) << raw->value();
  check(f,
        {
            {"plugin:image|size", {{"rid", made}}, {{"width", 1}, {"height", 1}}},
            {"plugin:image|rgba", {{"rid", made}}, {1, 2, 3, 4}},
            {"plugin:image|size", {{"rid", decoded}}, {{"width", 2}, {"height", 1}}},
            {"plugin:image|rgba", {{"rid", raw->value()}}, {255, 0, 0, 255, 0, 0, 255, 128}},
            {"plugin:image|new",
             {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}},
             "not width × height × 4",
             true},
            {"plugin:image|new", {{"rgba", {}}, {"width", 0}, {"height", 1}}, "`width` and `height`", true},
            {"plugin:image|new",
             {{"rgba", {1, 2, 3, 256}}, {"width", 1}, {"height", 1}},
             "a list of bytes",
             true},
            {"plugin:image|new", {{"rgba", {}}, {"width", 100000}, {"height", 1}}, "from 1 to 8192", true},
            {"plugin:image|from_bytes", {{"bytes", {1, 2, 3}}}, "neither PNG nor ICO", true},
            {"plugin:image|from_bytes", {}, "needs `bytes`", true},
            {"plugin:image|size", {{"rid", 999}}, "found no image resource 999", true},
        });
}

TEST(ImageModule, OnlyLocalPagesReadImageFiles) {
  Fixture f;
  auto file = std::filesystem::temp_directory_path() / ("page-modules-image-" + std::to_string(::getpid()));
  {
    auto bytes = mock_image_file();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  auto local = f.call("plugin:image|from_path", {{"path", file.string()}});
  auto remote = f.call("plugin:image|from_path", {{"path", file.string()}},
                       platform_mock::remote("https://x.example/app"));
  auto missing = f.call("plugin:image|from_path", {{"path", (file / "missing").string()}});
  std::filesystem::remove(file);
  ASSERT_TRUE(local->ok()) << local->value();
  EXPECT_EQ(f.value("plugin:image|size", {{"rid", local->value()}}), (Json{{"width", 2}, {"height", 1}}));
  EXPECT_EQ(remote->error(), "a remote page may not read files of this computer");
  EXPECT_NE(missing->error().find("cannot read the image file"), std::string::npos) << missing->error();
}

TEST(TrayModule, APageMakesChangesAndRemovesATrayIcon) {
  Fixture f;
  auto icon = f.value("plugin:image|new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}});
  auto item =
      f.value("plugin:menu|new", {{"kind", "MenuItem"}, {"options", {{"id", "menu-a"}, {"text", "A"}}}});
  auto menu =
      f.value("plugin:menu|new", {{"kind", "Menu"}, {"options", {{"items", {{item[0], "MenuItem"}}}}}});
  auto made = f.value("plugin:tray|new", {{"options",
                                           {{"id", "page-tray"},
                                            {"icon", icon},
                                            {"menu", {menu[0], "Menu"}},
                                            {"tooltip", "Tip"},
                                            {"title", "Title"},
                                            {"menuOnLeftClick", false}}}});
  ASSERT_EQ(made[1], "page-tray");
  const Json rid = made[0];
  const auto* tray = f.rt().tray("page-tray");
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->tooltip, "Tip");
  EXPECT_EQ(tray->title, "Title");
  EXPECT_FALSE(tray->show_menu_on_left_click);
  ASSERT_TRUE(tray->icon && tray->menu);
  EXPECT_EQ(tray->menu->node()->id, menu[1]);

  check(
      f,
      {
          {"plugin:tray|get_by_id", {{"id", "page-tray"}}, rid},
          {"plugin:tray|get_by_id", {{"id", "none"}}, nullptr},
          {"plugin:tray|set_tooltip", {{"rid", rid}, {"tooltip", nullptr}}, nullptr},
          {"plugin:tray|set_title", {{"rid", rid}, {"title", "Neu"}}, nullptr},
          {"plugin:tray|set_visible", {{"rid", rid}, {"visible", false}}, nullptr},
          {"plugin:tray|set_show_menu_on_left_click", {{"rid", rid}, {"onLeft", true}}, nullptr},
          {"plugin:tray|set_icon_with_as_template",
           {{"rid", rid}, {"icon", nullptr}, {"asTemplate", true}},
           nullptr},
          {"plugin:tray|set_menu", {{"rid", rid}, {"menu", nullptr}}, nullptr},
          {"plugin:tray|set_menu",
           {{"rid", rid}, {"menu", {item[0], "MenuItem"}}},
           "a menu the page holds",
           true},
          {"plugin:tray|set_visible", {{"rid", rid}}, "needs `visible`", true},
          {"plugin:tray|set_icon", {{"rid", rid}, {"icon", {1, 2}}}, "neither PNG nor ICO", true},
          {"plugin:tray|set_title", {{"rid", 999}, {"title", "x"}}, "found no tray icon resource 999", true},
          {"plugin:tray|new", {{"options", {{"id", "page-tray"}}}}, "already exists", true},
      });
  tray = f.rt().tray("page-tray");
  EXPECT_EQ(tray->tooltip, std::nullopt);
  EXPECT_EQ(tray->title, "Neu");
  EXPECT_FALSE(tray->visible);
  EXPECT_TRUE(tray->show_menu_on_left_click);
  EXPECT_FALSE(tray->icon);
  EXPECT_FALSE(tray->menu);

  check(f,
        {
            {"plugin:tray|remove_by_id", {{"id", "page-tray"}}, nullptr},
            {"plugin:tray|get_by_id", {{"id", "page-tray"}}, nullptr},
            {"plugin:tray|set_title", {{"rid", rid}, {"title", "x"}}, "found no tray icon resource", true},
            {"plugin:tray|remove_by_id", {{"id", "page-tray"}}, "no tray icon with the id `page-tray`", true},
        });
  EXPECT_FALSE(f.rt().tray("page-tray"));
}

TEST(WebviewModule, EachWindowHoldsOneWebViewFillingIt) {
  Fixture f;
  f.rt().window_mut("other")->scale_factor = 1.5;
  check(f,
        {
            {"plugin:webview|get_all_webviews",
             {},
             {{{"label", "main"}, {"windowLabel", "main"}}, {{"label", "other"}, {"windowLabel", "other"}}}},
            {"plugin:webview|webview_position", {}, {{"x", 0}, {"y", 0}}},
            {"plugin:webview|webview_size", {}, {{"width", 640}, {"height", 480}}},
            {"plugin:webview|webview_size", {{"label", "other"}}, {{"width", 960}, {"height", 720}}},
            {"plugin:webview|webview_size", {{"label", "gone"}}, "gone", true},
        });
}

#ifndef _WIN32  // the XDG folders; Windows resolves known folders instead
// Sets environment variables for one test and puts the old values back.
class EnvGuard {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(PathModule, BaseFoldersFollowTheEnvironment) {
  Fixture f;
  EnvGuard env;
  const std::string config = "/cfg", home = "/home/u";
  env.set("HOME", home.c_str());
  env.set("XDG_CONFIG_HOME", config.c_str());
  env.set("XDG_DATA_HOME", nullptr);
  check(f, {
               {"plugin:path|resolve_directory", {{"directory", 13}}, config + "/app.velvaro.test"},
               {"plugin:path|resolve_directory",
                {{"directory", "AppConfig"}, {"path", "a/../b.json"}},
                config + "/app.velvaro.test/b.json"},
               {"plugin:path|resolve_directory", {{"directory", 21}}, home},
               {"plugin:path|resolve_directory",
                {{"directory", "AppLog"}},
                home + "/.local/share/app.velvaro.test/logs"},
               {"plugin:path|resolve_directory", {{"directory", "Resource"}}, "no resource folder", true},
               {"plugin:path|resolve_directory", {{"directory", 24}}, "needs `directory`", true},
               {"plugin:path|resolve_directory", {{"directory", "Nowhere"}}, "needs `directory`", true},
           });
}
#endif

}  // namespace
