// The setup hook on the mock runtime: window, tray menu and icon, AppState, deep links, update task.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "defaults.h"
#include "platform/menu.h"
#include "setup.h"
#include "shell_app.h"
#include "titlebar.h"

namespace velvaro {
namespace {

using testing::ShellApp;

// "id|kind|text|enabled|checked" for each entry of a menu, "-" for a separator.
std::vector<std::string> describe(const platform::Menu& menu) {
  std::vector<std::string> out;
  for (const auto& entry : menu.items()) {
    std::visit(
        [&](const auto& item) {
          using T = std::decay_t<decltype(item)>;
          if constexpr (std::is_same_v<T, platform::Separator>) {
            out.push_back("-");
          } else {
            std::string line = item.id() + "|" + (std::is_same_v<T, platform::CheckMenuItem> ? "check" : "plain") +
                               "|" + item.text().value() + "|" + (item.is_enabled().value() ? "on" : "off");
            if constexpr (std::is_same_v<T, platform::CheckMenuItem>)
              line += item.is_checked().value() ? "|checked" : "|unchecked";
            out.push_back(line);
          }
        },
        entry);
  }
  return out;
}

TEST(Setup, BuildsWindowTrayAndState) {
  ShellApp shell;
  ASSERT_TRUE(shell.start());
  auto& rt = shell.rt();

  const auto* window = rt.window("main");
  ASSERT_NE(window, nullptr);
  const auto& options = window->options;
  EXPECT_EQ(options.title, "Velvaro");
  EXPECT_EQ(options.width, 1280);
  EXPECT_EQ(options.height, 800);
  ASSERT_TRUE(options.min_inner_size);
  EXPECT_EQ(*options.min_inner_size, std::make_pair(980.0, 640.0));
  EXPECT_TRUE(options.center);
  EXPECT_FALSE(options.decorations);
  ASSERT_TRUE(std::holds_alternative<platform::LocalPage>(options.page));
  EXPECT_EQ(std::get<platform::LocalPage>(options.page).path, "index.html");
  EXPECT_TRUE(options.on_navigation && options.on_new_window && options.on_download);
  EXPECT_EQ(options.initialization_script, initialization_script(DEFAULT_SERVER_URL));

  const auto* tray = rt.tray("main-tray");
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->tooltip, "Velvaro");
  EXPECT_FALSE(tray->show_menu_on_left_click);
  ASSERT_TRUE(tray->icon);
  EXPECT_EQ(tray->icon->width, 32u);
  EXPECT_EQ(tray->icon->rgba.size(), 4096u);
  ASSERT_TRUE(tray->menu);
  EXPECT_EQ(describe(*tray->menu), (std::vector<std::string>{
                                       "menu-open|plain|Velvaro öffnen|on",
                                       "-",
                                       "menu-new-issue|plain|Neues Issue|on",
                                       "menu-inbox|plain|Inbox|on",
                                       "menu-myspace|plain|My Space|on",
                                       "-",
                                       "menu-autostart|check|Mit Windows starten|on|unchecked",
                                       "menu-check-updates|plain|Nach Updates suchen|on",
                                       "menu-restart-update|plain|Kein Update ausstehend|off",
                                       "-",
                                       "menu-quit|plain|Velvaro beenden|on",
                                   }));

  // The window comes before the tray icon, and nothing else is shown.
  std::vector<std::string> created;
  for (const auto& op : rt.operations())
    if (op.kind == "create_window" || op.kind == "create_tray") created.push_back(op.kind + ":" + op.target);
  EXPECT_EQ(created, (std::vector<std::string>{"create_window:main", "create_tray:main-tray"}));

  // AppState holds the very items of the tray menu.
  auto& state = shell.state();
  EXPECT_EQ(state.server_url, DEFAULT_SERVER_URL);
  EXPECT_EQ(*state.zoom.lock(), 1.0);
  EXPECT_FALSE(state.workspace.lock()->has_value());
  {
    auto items = state.restart_items.lock();
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().node(), std::get<platform::MenuItem>(tray->menu->items()[8]).node());
  }
  {
    auto item = state.autostart_item.lock();
    ASSERT_TRUE(item->has_value());
    EXPECT_EQ((*item)->node(), std::get<platform::CheckMenuItem>(tray->menu->items()[6]).node());
  }

  EXPECT_EQ(shell.mock<platform_mock::MockDeepLink>().registrations, 1);
  EXPECT_EQ(rt.pending_timers(), 1u);  // the background update task waits for its first check
}

TEST(Setup, InitializationScriptCarriesTheServerUrlAsJsonLiteral) {
  ShellApp shell;
  shell.write_config(R"({"serverUrl":"https://a.example/q\"b\\c/"})");
  ASSERT_TRUE(shell.start());
  EXPECT_EQ(shell.state().server_url, "https://a.example/q\"b\\c");
  const std::string expected = "window.__VX_SERVER__ = \"https://a.example/q\\\"b\\\\c\";" + std::string(TITLEBAR_SCRIPT);
  EXPECT_EQ(shell.rt().window("main")->options.initialization_script, expected);
  EXPECT_EQ(TITLEBAR_SCRIPT.front(), '\n');  // the title bar starts on a line of its own
}

TEST(Setup, LaunchAtLoginStateBecomesTheCheckMark) {
  struct Case {
    bool enabled;
    bool fails;
    bool checked;
  };
  for (Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
    ShellApp shell;
    auto& autostart = shell.mock<platform_mock::MockAutostart>();
    autostart.enabled = c.enabled;
    if (c.fails) autostart.fail = "no entry readable";
    ASSERT_TRUE(shell.start());
    auto item = shell.state().autostart_item.lock();
    EXPECT_EQ((*item)->is_checked().value(), c.checked) << c.enabled << c.fails;
  }
}

TEST(Setup, WithoutDefaultIconTheTrayHasNoImage) {
  auto context = generated_context(make_asset_table());
  context.default_window_icon.reset();
  ShellApp shell(std::move(context));
  ASSERT_TRUE(shell.start());
  ASSERT_NE(shell.rt().tray("main-tray"), nullptr);
  EXPECT_FALSE(shell.rt().tray("main-tray")->icon);
}

TEST(Setup, StartTimeDeepLinkNavigatesOnceWindowAndTrayExist) {
  ShellApp shell;
  shell.mock<platform_mock::MockDeepLink>().current =
      std::vector<platform::Url>{*platform::Url::parse("velvaro://open/inbox")};
  ASSERT_TRUE(shell.start());

  const auto& ops = shell.rt().operations();
  auto index_of = [&](const std::string& kind) {
    for (std::size_t i = 0; i < ops.size(); ++i)
      if (ops[i].kind == kind) return i;
    return ops.size();
  };
  std::size_t tray = index_of("create_tray");
  std::size_t eval = index_of("eval");
  ASSERT_LT(tray, ops.size());
  ASSERT_LT(eval, ops.size());
  EXPECT_LT(index_of("create_window"), tray);
  EXPECT_LT(tray, index_of("set_focus"));
  EXPECT_LT(index_of("set_focus"), eval);
  EXPECT_EQ(ops[eval].detail.value("script", ""),
            "window.location.assign(" + platform::json_string_literal(std::string(DEFAULT_SERVER_URL) + "/inbox") + ");");
}

TEST(Setup, AFailingStartTimeLinkQueryOrRegistrationIsNoFailure) {
  ShellApp shell;
  auto& deep_link = shell.mock<platform_mock::MockDeepLink>();
  deep_link.fail_register = "no desktop database";
  deep_link.fail_current = "unreadable";
  ASSERT_TRUE(shell.start());
  EXPECT_FALSE(shell.rt().find("eval", "main"));
  EXPECT_FALSE(shell.rt().exit_record());
}

// A failing tray icon ends the start with 101 once the window exists; nothing after it happens.
TEST(Setup, ATrayIconThatCannotBeBuiltFailsTheStartAfterTheWindow) {
  ShellApp shell;
  ASSERT_TRUE(platform::TrayIconBuilder("main-tray").build(shell.app()));  // the id is taken
  shell.rt().clear_operations();
  auto status = shell.start();
  ASSERT_FALSE(status);
  auto end = shell.rt().exit_record();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 101);
  EXPECT_EQ(end->message, "error while running setup hook: a tray icon with the id `main-tray` already exists");
  EXPECT_TRUE(shell.rt().find("create_window", "main"));
  EXPECT_FALSE(shell.rt().find("create_tray"));
  EXPECT_EQ(shell.mock<platform_mock::MockDeepLink>().registrations, 0);
  EXPECT_EQ(shell.rt().pending_timers(), 0u);
}

TEST(Setup, AWindowThatCannotBeBuiltFailsTheStartBeforeTheMenu) {
  ShellApp shell;
  ASSERT_TRUE(platform::WindowBuilder(shell.app(), "main", platform::LocalPage{"index.html"}).build());
  ASSERT_FALSE(shell.start());
  EXPECT_EQ(shell.rt().exit_record()->code, 101);
  EXPECT_FALSE(shell.rt().find("create_tray"));
  EXPECT_TRUE(shell.state().restart_items.lock()->empty());  // AppState exists, but no menu was made
}

}  // namespace
}  // namespace velvaro
