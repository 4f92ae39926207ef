// Routes, navigation, deep links and the hand-off from a later start, on the mock runtime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defaults.h"
#include "platform/services/deep_link.h"
#include "routes.h"
#include "shell_app.h"

namespace {

using platform::Json;
using velvaro::testing::ShellApp;

const std::string kServer(velvaro::DEFAULT_SERVER_URL);

std::string assign(const std::string& url_literal) { return "window.location.assign(" + url_literal + ");"; }

struct Started {
  ShellApp shell;
  Started() {
    EXPECT_TRUE(shell.start());
    shell.rt().clear_operations();
  }
  // The operations since the last call, as "kind" or "eval:<script>".
  std::vector<std::string> take() {
    std::vector<std::string> out;
    for (const auto& op : shell.rt().operations())
      out.push_back(op.kind == "eval" ? "eval:" + op.detail["script"].get<std::string>() : op.kind);
    shell.rt().clear_operations();
    return out;
  }
};

const std::vector<std::string> kFocus = {"show", "unminimize", "set_focus"};

std::vector<std::string> focus_then(const std::vector<std::string>& scripts) {
  std::vector<std::string> out;
  for (const auto& s : scripts) {
    out.insert(out.end(), kFocus.begin(), kFocus.end());
    out.push_back("eval:" + s);
  }
  return out;
}

TEST(Routes, DeepLinkRoute) {
  const std::pair<const char*, const char*> cases[] = {
      {"velvaro://open/inbox", "/inbox"},
      {"velvaro://acme/inbox", "/acme/inbox"},
      {"velvaro://acme", "/acme"},
      {"velvaro://open", "/app"},
      {"velvaro://open/", "/app"},
      {"velvaro://open/acme/inbox///", "/acme/inbox"},
      {"velvaro:///inbox", "/inbox"},
      {"velvaro://Open/inbox", "/Open/inbox"},
      {"velvaro://open/inbox?tab=2#top", "/inbox"},
      {"velvaro:inbox", "/app"},
      {"velvaro://open/a%20b", "/a%20b"},
  };
  for (const auto& [link, route] : cases) {
    auto url = platform::Url::parse(link);
    ASSERT_TRUE(url) << link;
    EXPECT_EQ(velvaro::deep_link_route(*url), route) << link;
  }
}

TEST(Routes, RoutePathFollowsTheWorkspace) {
  Started s;
  const auto& app = s.shell.app();
  EXPECT_EQ(velvaro::route_path(app, "/settings"), "/app");
  *s.shell.state().workspace.lock() = "acme";
  EXPECT_EQ(velvaro::route_path(app, "/inbox"), "/acme/inbox");
  *s.shell.state().workspace.lock() = "";
  EXPECT_EQ(velvaro::route_path(app, "/inbox"), "//inbox");
}

TEST(Routes, NavigateFocusesThenAssigns) {
  Started s;
  velvaro::navigate(s.shell.app(), "/inbox");
  EXPECT_EQ(s.take(), focus_then({assign("\"" + kServer + "/inbox\"")}));

  // The target goes into the script as a JSON string literal, nothing encoded.
  s.shell.state().server_url = "https://x.example/a\"b\\c";
  velvaro::navigate(s.shell.app(), "/r\u00e9\n");
  EXPECT_EQ(s.take(), focus_then({assign(R"("https://x.example/a\"b\\c/r)" "\u00e9" R"(\n")")}));
}

TEST(Routes, DeepLinkPayloadsAreFollowedWholeOrNotAtAll) {
  struct Case {
    const char* name;
    Json payload;
    std::vector<std::string> routes;
  };
  const std::vector<Case> cases = {
      {"empty", Json::array(), {}},
      {"one valid, one not a URL", Json::array({"velvaro://open/inbox", "not a url"}), {}},
      {"one valid, one not a string", Json::array({"velvaro://open/inbox", 5}), {}},
      {"not an array", Json{{"url", "velvaro://open/inbox"}}, {}},
      {"two", Json::array({"velvaro://open/inbox", "velvaro://acme"}), {"/inbox", "/acme"}},
      {"as text", Json(" [\"velvaro://open/dashboard\"] "), {"/dashboard"}},
      {"text with more after it", Json("[\"velvaro://open/inbox\"] []"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Started s;
    ASSERT_TRUE(s.shell.app().emit(platform::kDeepLinkEvent, c.payload));
    s.shell.rt().run_until_idle();
    std::vector<std::string> scripts;
    for (const auto& r : c.routes) scripts.push_back(assign("\"" + kServer + r + "\""));
    EXPECT_EQ(s.take(), focus_then(scripts));
  }
}

TEST(Routes, LaterStartHandsOverItsLink) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> routes;
  };
  const std::vector<Case> cases = {
      {{"/usr/bin/velvaro", "velvaro://open/inbox"}, {"/inbox"}},
      {{"/usr/bin/velvaro", "velvaro://acme"}, {"/acme"}},
      {{"/usr/bin/velvaro"}, {}},
      {{"/usr/bin/velvaro", "velvaro://open/inbox", "x"}, {}},
      {{"/usr/bin/velvaro", "https://x.example/inbox"}, {}},
      {{"/usr/bin/velvaro", "no url"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "no argument");
    Started s;
    s.shell.rt().window_mut("main")->minimized = true;
    s.shell.mock<platform_mock::MockSingleInstance>().inject_second_start(c.args, "/");
    s.shell.rt().run_until_idle();
    std::vector<std::string> expected;
    for (const auto& r : c.routes) expected = focus_then({assign("\"" + kServer + r + "\"")});
    expected.insert(expected.end(), kFocus.begin(), kFocus.end());  // and the window to the front
    EXPECT_EQ(s.take(), expected);
    EXPECT_FALSE(s.shell.rt().window("main")->minimized);
  }
}

}  // namespace
