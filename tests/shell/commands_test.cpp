// The four page commands through the framework's pipeline (access check included) on the mock runtime.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "notifications.h"
#include "defaults.h"
#include "platform/command.h"
#include "shell_app.h"

namespace {

using platform::Json;
using velvaro::testing::ShellApp;

platform::CallerOrigin workspace_page() { return platform_mock::remote(std::string(velvaro::DEFAULT_SERVER_URL) + "/app"); }

struct Started {
  ShellApp shell;
  Started() {
    EXPECT_TRUE(shell.start());
    shell.rt().clear_operations();
  }
  std::shared_ptr<platform_mock::Answer> call(const std::string& command, Json args) {
    return shell.rt().invoke("main", command, std::move(args), workspace_page());
  }
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const auto& op : shell.rt().operations()) out.push_back(op.kind);
    return out;
  }
};

std::string missing_key(const std::string& command, const std::string& key) {
  return "invalid args `" + key + "` for command `" + command + "`: command " + command + " missing required key " + key;
}

TEST(PageCommands, Notify) {
  struct Case {
    const char* name;
    Json args;
    std::vector<std::string> notifications;  // "title|body"
    std::string error_prefix;                // empty: resolves with null
  };
  const std::vector<Case> cases = {
      {"title alone", {{"title", "Neu"}}, {"Neu"}, ""},
      {"null body and url", {{"title", "Neu"}, {"body", nullptr}, {"url", nullptr}}, {"Neu"}, ""},
      {"body", {{"title", "Neu"}, {"body", "Text"}, {"url", "https://x.example"}}, {"Neu|Text"}, ""},
      {"empty texts kept", {{"title", ""}, {"body", ""}}, {"|"}, ""},
      {"other keys ignored", {{"title", "Neu"}, {"extra", 1}}, {"Neu"}, ""},
      {"no title", Json::object(), {}, missing_key("desktop_notify", "title")},
      {"not an object", Json::array({"Neu"}), {}, missing_key("desktop_notify", "title")},
      {"title of the wrong type", {{"title", 5}}, {}, "invalid args `title` for command `desktop_notify`: "},
      {"body of the wrong type", {{"title", "Neu"}, {"body", false}}, {}, "invalid args `body` for command `desktop_notify`: "},
      {"url of the wrong type", {{"title", "Neu"}, {"url", 5}}, {}, "invalid args `url` for command `desktop_notify`: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Started s;
    auto answer = s.call("desktop_notify", c.args);
    ASSERT_TRUE(answer->answered());
    EXPECT_EQ(s.shell.notifications(), c.notifications);
    if (c.error_prefix.empty()) {
      EXPECT_TRUE(answer->ok());
      EXPECT_TRUE(answer->value().is_null());
      auto attention = s.shell.rt().find("request_user_attention", "main");
      ASSERT_TRUE(attention);
      EXPECT_EQ(attention->detail["kind"], "informational");
      for (const auto& n : s.shell.mock<platform_mock::MockNotifications>().shown()) EXPECT_EQ(n.sound, "Default");
    } else {
      EXPECT_FALSE(answer->ok());
      EXPECT_TRUE(answer->error().starts_with(c.error_prefix)) << answer->error();
      if (c.error_prefix.ends_with(": ")) {
        EXPECT_GT(answer->error().size(), c.error_prefix.size());  // a cause follows
      }
      EXPECT_FALSE(s.shell.rt().find("request_user_attention"));
    }
  }
}

TEST(PageCommands, SetBadge) {
  struct Case {
    const char* name;
    Json args;
    bool ok;
    Json icon;            // the overlay icon's detail: {"width","height"} or null
    const char* tooltip;  // nullptr: unchanged
  };
  const Json badge = {{"width", 96}, {"height", 96}};
  const std::vector<Case> cases = {
      {"three", {{"count", 3}}, true, badge, "Velvaro \u2014 3 ungelesen"},
      {"twelve", {{"count", 12}}, true, badge, "Velvaro \u2014 12 ungelesen"},
      {"zero", {{"count", 0}}, true, nullptr, "Velvaro"},
      {"negative", {{"count", -5}}, true, nullptr, "Velvaro"},
      {"second key ignored", {{"count", 1}, {"other", "x"}}, true, badge, "Velvaro \u2014 1 ungelesen"},
      {"floating point", {{"count", 3.0}}, false, nullptr, nullptr},
      {"string", {{"count", "3"}}, false, nullptr, nullptr},
      {"above int64", Json::parse(R"({"count": 9223372036854775808})"), false, nullptr, nullptr},
      {"missing", Json::object(), false, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Started s;
    auto answer = s.call("desktop_set_badge", c.args);
    ASSERT_TRUE(answer->answered());
    EXPECT_EQ(answer->ok(), c.ok) << answer->error();
    if (!c.ok) {
      EXPECT_TRUE(answer->error().starts_with("invalid args `count` for command `desktop_set_badge`: ")) << answer->error();
      EXPECT_EQ(s.kinds(), std::vector<std::string>{});  // overlay icon and tooltip stay as they were
      continue;
    }
    EXPECT_TRUE(answer->value().is_null());
    EXPECT_EQ(s.kinds(), (std::vector<std::string>{"set_overlay_icon", "set_tray_tooltip"}));
    const auto overlay = s.shell.rt().find("set_overlay_icon", "main");
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->detail["icon"], c.icon);
    EXPECT_EQ(s.shell.rt().tray("main-tray")->tooltip, c.tooltip);
  }

  Started s;
  EXPECT_EQ(s.call("desktop_set_badge", Json::object())->error(), missing_key("desktop_set_badge", "count"));
  auto bytes = s.shell.rt().invoke_bytes("main", "desktop_set_badge", {1, 2, 3}, workspace_page());
  EXPECT_EQ(bytes->error(),
            "invalid args `count` for command `desktop_set_badge`: command desktop_set_badge expected a value for key "
            "count but the IPC call used a bytes payload");

  // The overlay carries the drawn badge: the disc's colour around a white count.
  s.call("desktop_set_badge", {{"count", 3}});
  const auto& icon = s.shell.rt().window("main")->overlay_icon;
  ASSERT_TRUE(icon);
  ASSERT_EQ(icon->rgba.size(), 96u * 96u * 4u);
  EXPECT_EQ(icon->rgba[3], 0);                           // corner: transparent
  EXPECT_EQ(icon->rgba[(10 * 96 + 48) * 4 + 3], 255);    // near the top edge: the opaque disc
}

TEST(PageCommands, SetContextAndFocus) {
  Started s;
  auto workspace = [&] { return *s.shell.state().workspace.lock(); };
  EXPECT_TRUE(s.call("desktop_set_context", {{"workspace", " acme "}})->ok());
  EXPECT_EQ(workspace(), std::optional<std::string>(" acme "));
  EXPECT_TRUE(s.call("desktop_set_context", {{"workspace", nullptr}})->ok());
  EXPECT_EQ(workspace(), std::nullopt);
  EXPECT_TRUE(s.call("desktop_set_context", {{"workspace", ""}})->ok());
  EXPECT_EQ(workspace(), std::optional<std::string>(""));
  EXPECT_TRUE(s.call("desktop_set_context", Json::object())->ok());
  EXPECT_EQ(workspace(), std::nullopt);
  EXPECT_TRUE(s.call("desktop_set_context", {{"workspace", "acme"}})->ok());
  auto rejected = s.call("desktop_set_context", {{"workspace", 7}});
  EXPECT_TRUE(rejected->error().starts_with("invalid args `workspace` for command `desktop_set_context`: "));
  EXPECT_EQ(workspace(), std::optional<std::string>("acme"));

  s.shell.rt().clear_operations();
  auto focus = s.call("desktop_focus_window", {{"anything", 1}});
  EXPECT_TRUE(focus->ok());
  auto focus_bytes = s.shell.rt().invoke_bytes("main", "desktop_focus_window", {0xff}, workspace_page());
  EXPECT_TRUE(focus_bytes->ok());
  EXPECT_EQ(s.kinds(), (std::vector<std::string>{"show", "unminimize", "set_focus", "show", "unminimize", "set_focus"}));
}

TEST(PageCommands, OtherNamesAndOtherPagesAreRefused) {
  struct Case {
    const char* command;
    platform::CallerOrigin origin;
  };
  const Case cases[] = {
      {"Desktop_notify", workspace_page()},
      {"desktop_notify ", workspace_page()},
      {"desktop_notify", platform_mock::local()},                             // the start page
      {"desktop_notify", platform_mock::remote("https://evil.example/app")},  // another origin
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Started s;
    auto answer = s.shell.rt().invoke("main", c.command, {{"title", "x"}}, c.origin);
    EXPECT_TRUE(answer->answered());
    EXPECT_FALSE(answer->ok());
    EXPECT_FALSE(answer->error().empty());
    EXPECT_TRUE(s.shell.notifications().empty());
    EXPECT_EQ(s.kinds(), std::vector<std::string>{});
  }
}

// Called directly: the dispatcher declines names that are not its own, unanswered.
TEST(PageCommands, DispatcherDeclinesOtherNames) {
  ShellApp shell;
  for (const char* name : {"desktop_Notify", "desktop_set_badge2", "plugin:window|minimize", ""}) {
    bool answered = false;
    platform::Invoke call{name, Json::object(), {}, platform::Responder([&](bool, Json) { answered = true; })};
    EXPECT_FALSE(velvaro::dispatch_command(shell.app(), call)) << name;
    EXPECT_FALSE(call.responder.answered()) << name;
  }
}

// Without main or without the tray icon the other half still happens (no setup: neither exists).
TEST(PageCommands, MissingWindowOrTray) {
  ShellApp shell;
  auto run = [&](const char* command, Json args) {
    std::optional<Json> value;
    platform::Invoke call{command, std::move(args), {}, platform::Responder([&](bool ok, Json v) {
                            if (ok) value = std::move(v);
                          })};
    EXPECT_TRUE(velvaro::dispatch_command(shell.app(), call));
    EXPECT_TRUE(value && value->is_null()) << command;
  };
  run("desktop_notify", {{"title", "Allein"}});
  EXPECT_EQ(shell.notifications(), std::vector<std::string>{"Allein"});
  run("desktop_set_badge", {{"count", 3}});
  run("desktop_focus_window", Json::object());
  EXPECT_TRUE(shell.rt().operations().empty());

  auto window = platform::WindowBuilder(shell.app(), "main", platform::LocalPage{"index.html"}).build();
  ASSERT_TRUE(window);
  shell.rt().clear_operations();
  run("desktop_set_badge", {{"count", 4}});
  EXPECT_TRUE(shell.rt().find("set_overlay_icon", "main"));
  EXPECT_FALSE(shell.rt().find("set_tray_tooltip"));
}

// Each call is its own notification with the sound "Default", from any thread; the body only when given.
TEST(Notifications, EachCallShowsItsOwnFromAnyThread) {
  ShellApp shell;
  velvaro::show_notification(shell.app(), "", std::nullopt);
  velvaro::show_notification(shell.app(), "Titel", std::string());
  std::thread([&] { velvaro::show_notification(shell.app(), "Titel", std::string("Text")); }).join();
  const auto shown = shell.mock<platform_mock::MockNotifications>().shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].title, "");
  EXPECT_EQ(shown[0].body, std::nullopt);
  EXPECT_EQ(shown[1].body, std::optional<std::string>(""));
  EXPECT_EQ(shown[2].body, std::optional<std::string>("Text"));
  for (const auto& n : shown) EXPECT_EQ(n.sound, std::optional<std::string>("Default"));
}

}  // namespace
