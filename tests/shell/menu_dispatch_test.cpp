// Menu and tray dispatch on the mock runtime: every id and its near-misses, zoom, launch at login.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "defaults.h"
#include "menu_dispatch.h"
#include "shell_app.h"
#include "updates.h"

namespace velvaro {
namespace {

using testing::ShellApp;

std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// What one dispatch did, as short tokens in order: window operations, navigations ("go:" + route),
// page events, zoom factors, URLs opened, launch-at-login calls, update checks and notifications.
class Observed {
 public:
  explicit Observed(ShellApp& shell) : shell_(shell) {
    for (const char* event : {"desktop-new-issue", "desktop-help"})
      listeners_.push_back(shell.app().listen(
          event, [this, event](const platform::Json&) { events_.push_back(std::string("event:") + event); }));
    shell.rt().clear_operations();
    shell.mock<platform_mock::MockAutostart>().calls.clear();
  }
  ~Observed() {
    for (auto id : listeners_) shell_.app().unlisten(id);
  }
  Observed(const Observed&) = delete;
  Observed& operator=(const Observed&) = delete;

  std::vector<std::string> tokens() const {
    std::vector<std::string> out;
    const std::string assign = "window.location.assign(";
    for (const auto& op : shell_.rt().operations()) {
      if (op.kind == "eval") {
        std::string script = op.detail.value("script", "");
        if (!script.starts_with(assign)) continue;  // event delivery to the page
        auto url = platform::Json::parse(script.substr(assign.size(), script.size() - assign.size() - 2));
        out.push_back("go:" + url.get<std::string>().substr(DEFAULT_SERVER_URL.size()));
      } else if (op.kind == "set_zoom") {
        out.push_back("zoom:" + number(op.detail.value("factor", 0.0)));
      } else if (op.kind == "menu_item_changed") {
        out.push_back("item:" + op.target + (op.detail.value("checked", false) ? ":checked" : ":unchecked"));
      } else {
        out.push_back(op.kind);
      }
    }
    out.insert(out.end(), events_.begin(), events_.end());
    for (const auto& url : shell_.mock<platform_mock::MockOpener>().opened) out.push_back("open:" + url);
    for (const auto& call : shell_.mock<platform_mock::MockAutostart>().calls) out.push_back("autostart:" + call);
    if (int n = shell_.mock<platform_mock::MockUpdater>().checks()) out.push_back("checks:" + std::to_string(n));
    for (const auto& n : shell_.notifications()) out.push_back("notify:" + n);
    return out;
  }

 private:
  ShellApp& shell_;
  std::vector<std::string> events_;
  std::vector<platform::ListenerId> listeners_;
};

using Tokens = std::vector<std::string>;
const Tokens kFocus = {"show", "unminimize", "set_focus"};
Tokens focus_then(std::vector<std::string> more) {
  Tokens t = kFocus;
  t.insert(t.end(), more.begin(), more.end());
  return t;
}

struct MenuCase {
  const char* id;
  Tokens expected;
};

TEST(MenuDispatch, EveryIdDoesItsActionAndNothingElse) {
  const MenuCase cases[] = {
      {"menu-open", kFocus},
      {"menu-show", kFocus},
      {"menu-inbox", focus_then({"go:/app"})},
      {"menu-myspace", focus_then({"go:/my-space"})},
      {"menu-website", {"open:https://velvaro.example"}},
      {"menu-zoom-in", {"zoom:1.1000000000000001"}},
      {"menu-zoom-out", {"zoom:0.90000000000000002"}},
      {"menu-zoom-reset", {"zoom:1"}},
      {"menu-settings", focus_then({"go:/app"})},
      {"menu-new-issue", focus_then({"event:desktop-new-issue"})},
      {"menu-dashboard", focus_then({"go:/app"})},
      {"menu-my-issues", focus_then({"go:/app"})},
      {"menu-autostart",
       {"item:menu-autostart:checked", "autostart:is_enabled", "autostart:enable", "autostart:is_enabled"}},
      {"menu-check-updates",
       {"checks:1", "notify:Velvaro ist aktuell|Du nutzt bereits die neueste Version."}},
      {"menu-help-shortcuts", focus_then({"event:desktop-help"})},
      // Near-misses: case, blanks, prefixes, longer and shorter texts do nothing at all.
      {"Menu-open", {}},
      {"menu-open ", {}},
      {" menu-open", {}},
      {"MENU-QUIT", {}},
      {"menu-quit\n", {}},
      {"menu-", {}},
      {"", {}},
      {"menu-zoom", {}},
      {"menu-help", {}},
      {"menu-restart", {}},
      {"menu-restart-update-now", {}},
      {"menu-my-space", {}},
      {"menu-check-update", {}},
      {"tray-menu-open", {}},
  };
  for (const auto& c : cases) {
    ShellApp shell;
    ASSERT_TRUE(shell.start());
    Observed observed(shell);
    handle_menu_event(shell.app(), c.id);
    shell.rt().run_until_idle();
    EXPECT_EQ(observed.tokens(), c.expected) << "id: \"" << c.id << "\"";
    EXPECT_FALSE(shell.rt().exit_record()) << c.id;
  }
}

TEST(MenuDispatch, TrayItemsReachTheDispatchOnceThroughTheMenuListener) {
  ShellApp shell;
  ASSERT_TRUE(shell.start());
  Observed observed(shell);
  shell.rt().activate_menu_item("menu-new-issue");
  shell.rt().activate_menu_item("menu-check-updates");
  shell.rt().activate_menu_item("menu-check-updates");  // two quick selections: two checks
  shell.rt().run_until_idle();
  Tokens tokens = observed.tokens();
  EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "event:desktop-new-issue"), 1);
  EXPECT_EQ(shell.mock<platform_mock::MockUpdater>().checks(), 2);
  EXPECT_EQ(shell.notifications().size(), 2u);
}

TEST(MenuDispatch, RoutesFollowTheWorkspaceExceptMySpace) {
  ShellApp shell;
  ASSERT_TRUE(shell.start());
  *shell.state().workspace.lock() = "acme";
  Observed observed(shell);
  for (const char* id : {"menu-inbox", "menu-settings", "menu-dashboard", "menu-my-issues", "menu-myspace"})
    handle_menu_event(shell.app(), id);
  Tokens navigations;
  for (const auto& t : observed.tokens())
    if (t.starts_with("go:")) navigations.push_back(t);
  EXPECT_EQ(navigations,
            (Tokens{"go:/acme/inbox", "go:/acme/settings", "go:/acme/dashboard", "go:/acme/my-issues", "go:/my-space"}));
}

TEST(MenuDispatch, QuitEndsTheLoopWithZeroAndTheExitEvent) {
  ShellApp shell;
  ASSERT_TRUE(shell.start());
  shell.rt().activate_menu_item("menu-quit");
  auto end = shell.rt().exit_record();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_TRUE(end->exit_event_ran);
  EXPECT_FALSE(end->restarted);
  EXPECT_EQ(shell.mock<platform_mock::MockWindowState>().saves, 1);
}

TEST(MenuDispatch, RestartStartsTheSameArgumentsAgainWithoutTheExitEvent) {
  ShellApp shell;
  ASSERT_TRUE(shell.start());
  announce_update_installed(shell.app());  // the item is disabled until an update is installed
  shell.rt().activate_menu_item("menu-restart-update");
  auto end = shell.rt().exit_record();
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->restarted);
  EXPECT_EQ(end->code, 0);
  EXPECT_FALSE(end->exit_event_ran);
  EXPECT_EQ(shell.mock<platform_mock::MockWindowState>().saves, 0);
  auto spawned = shell.rt().find("spawn_self");
  ASSERT_TRUE(spawned);
  EXPECT_EQ(spawned->detail["args"], (platform::Json{"/usr/bin/velvaro", "--flag"}));
}

TEST(TrayIcon, OnlyAReleasedLeftButtonBringsTheWindowForward) {
  using platform::TrayIconEvent;
  using Kind = TrayIconEvent::Kind;
  using platform::ButtonState;
  using platform::MouseButton;
  struct Case {
    Kind kind;
    MouseButton button;
    ButtonState state;
    bool focuses;
  };
  const Case cases[] = {
      {Kind::Click, MouseButton::Left, ButtonState::Up, true},
      {Kind::Click, MouseButton::Left, ButtonState::Down, false},
      {Kind::Click, MouseButton::Right, ButtonState::Up, false},
      {Kind::Click, MouseButton::Right, ButtonState::Down, false},
      {Kind::Click, MouseButton::Middle, ButtonState::Up, false},
      {Kind::DoubleClick, MouseButton::Left, ButtonState::Up, false},
      {Kind::Enter, MouseButton::Left, ButtonState::Up, false},
      {Kind::Move, MouseButton::Left, ButtonState::Up, false},
      {Kind::Leave, MouseButton::Left, ButtonState::Up, false},
  };
  ShellApp shell;
  ASSERT_TRUE(shell.start());
  for (const auto& c : cases) {
    Observed observed(shell);
    shell.rt().tray_event(TrayIconEvent{c.kind, "main-tray", c.button, c.state});
    EXPECT_EQ(observed.tokens(), c.focuses ? kFocus : Tokens{}) << static_cast<int>(c.kind) << "/"
                                                                << static_cast<int>(c.button) << "/"
                                                                << static_cast<int>(c.state);
  }
}

TEST(Zoom, StepsAreStoredAsComputedAndAppliedEveryTime) {
  struct Case {
    double step;  // 0: reset
    int times;
    double stored;
  };
  const Case cases[] = {
      {0.1, 1, 1.1},
      {0.1, 2, 1.2000000000000002},
      {0.1, 10, 2.0},
      {0.1, 12, 2.0},
      {-0.1, 5, 0.5000000000000001},
      {-0.1, 6, 0.5},
      {-0.1, 9, 0.5},
      {0.0, 1, 1.0},
  };
  for (const auto& c : cases) {
    ShellApp shell;
    ASSERT_TRUE(shell.start());
    shell.rt().clear_operations();
    for (int i = 0; i < c.times; ++i) set_zoom(shell.app(), c.step == 0.0 ? ZoomChange::reset() : ZoomChange::by(c.step));
    EXPECT_EQ(*shell.state().zoom.lock(), c.stored) << c.step << " x" << c.times;
    auto applied = shell.rt().find_all("set_zoom", "main");
    ASSERT_EQ(applied.size(), static_cast<std::size_t>(c.times));
    EXPECT_EQ(applied.back().detail.value("factor", 0.0), c.stored);
  }
}

TEST(Zoom, ResetFromAnyFactorAndStepFromTheStoredFactorNotThePage) {
  ShellApp shell;
  ASSERT_TRUE(shell.start());
  for (int i = 0; i < 3; ++i) set_zoom(shell.app(), ZoomChange::by(-0.1));
  set_zoom(shell.app(), ZoomChange::reset());
  EXPECT_EQ(*shell.state().zoom.lock(), 1.0);
  shell.rt().window_mut("main")->zoom = 1.7;  // the page zoomed by itself
  set_zoom(shell.app(), ZoomChange::by(0.1));
  EXPECT_EQ(*shell.state().zoom.lock(), 1.1);
}

TEST(Zoom, WithoutTheWindowTheFactorIsStillStored) {
  testing::TempHome home;
  platform::Builder builder;
  auto app = builder.build(platform_mock::test_context(), {"velvaro"});
  ASSERT_TRUE(app);
  app->manage(std::make_shared<AppState>());
  auto& rt = platform_mock::runtime(*app);

  set_zoom(*app, ZoomChange::by(0.1));
  EXPECT_EQ(*app->state<AppState>().zoom.lock(), 1.1);
  EXPECT_FALSE(rt.find("set_zoom"));

  ASSERT_TRUE(platform::WindowBuilder(*app, "main", platform::LocalPage{"index.html"}).build());
  set_zoom(*app, ZoomChange::by(0.1));
  EXPECT_EQ(*app->state<AppState>().zoom.lock(), 1.2000000000000002);
  ASSERT_TRUE(rt.find("set_zoom", "main"));
  EXPECT_EQ(rt.find("set_zoom", "main")->detail.value("factor", 0.0), 1.2000000000000002);
}

// A launch-at-login service whose query and change fail independently.
class ScriptedAutostart final : public platform::Autostart {
 public:
  platform::Status initialize(platform::App&) override { return {}; }
  platform::Result<bool> is_enabled() override {
    if (fail_query) return platform::fail("unreadable");
    return enabled;
  }
  platform::Status enable() override { return change(true); }
  platform::Status disable() override { return change(false); }

  bool enabled = false;
  bool fail_query = false;
  bool fail_change = false;
  std::vector<bool> changes;  // requested states

 private:
  platform::Status change(bool on) {
    changes.push_back(on);
    if (fail_change) return platform::fail("access denied");
    enabled = on;
    return {};
  }
};

TEST(Autostart, ChangesOnceAndTheMarkFollowsTheService) {
  struct Case {
    const char* name;
    bool enabled, fail_query, fail_change;
    bool requested, enabled_after, checked, notified;
  };
  const Case cases[] = {
      {"off to on", false, false, false, true, true, true, false},
      {"on to off", true, false, false, false, false, false, false},
      {"enable fails", false, false, true, true, false, false, true},
      {"disable fails", true, false, true, false, true, true, true},
      {"unreadable: tries to enable", true, true, false, true, true, false, false},
  };
  for (const auto& c : cases) {
    testing::TempHome home;
    platform::Builder builder;
    auto scripted = std::make_unique<ScriptedAutostart>();
    ScriptedAutostart* autostart = scripted.get();
    builder.add_service(std::unique_ptr<platform::Autostart>(std::move(scripted)));
    builder.add_service(platform::Notifications::create());
    auto app = builder.build(platform_mock::test_context(), {"velvaro"});
    ASSERT_TRUE(app);
    auto state = std::make_shared<AppState>();
    // The menu has already flipped the mark the other way, as a native check item does.
    auto item = platform::make_check_menu_item(*app, "menu-autostart", "Mit Windows starten", true, !c.enabled);
    *state->autostart_item.lock() = *item;
    app->manage(state);
    autostart->enabled = c.enabled;
    autostart->fail_query = c.fail_query;
    autostart->fail_change = c.fail_change;

    handle_menu_event(*app, "menu-autostart");

    EXPECT_EQ(autostart->changes, std::vector<bool>{c.requested}) << c.name;
    EXPECT_EQ(autostart->enabled, c.enabled_after) << c.name;
    EXPECT_EQ(item->is_checked().value(), c.checked) << c.name;
    auto shown = platform_mock::mock_service<platform_mock::MockNotifications>(*app)->shown();
    if (c.notified) {
      ASSERT_EQ(shown.size(), 1u) << c.name;
      EXPECT_EQ(shown[0].title, "Autostart");
      EXPECT_EQ(shown[0].body, "Einstellung konnte nicht geändert werden.");
    } else {
      EXPECT_TRUE(shown.empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace velvaro
