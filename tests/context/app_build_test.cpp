// The generated context on the framework's mock runtime: what the application holds before its setup
// hook runs, and page calls going through the real command pipeline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defaults.h"
#include "generated_context.h"
#include "platform/app.h"
#include "platform_mock/mock.h"

namespace {

struct Built {
  std::vector<std::string> dispatched;
  bool window_before_setup = true;
  bool tray_before_setup = true;
  std::optional<platform::App> app;

  Built() {
    platform::Builder builder;
    builder.set_dispatcher([this](const platform::App&, platform::Invoke& call) {
      dispatched.push_back(call.command);
      call.responder.resolve(nullptr);
      return true;
    });
    builder.setup([this](platform::App& a) -> platform::Status {
      window_before_setup = a.get_window("main").has_value();
      tray_before_setup = a.tray_by_id("main-tray").has_value();
      return {};
    });
    auto built = builder.build(velvaro::generated_context(velvaro::make_asset_table()), {"/usr/bin/velvaro"});
    EXPECT_TRUE(built.has_value());
    if (built) app.emplace(std::move(*built));
  }
};

TEST(GeneratedContextApp, DeclaresNoWindowAndNoTrayIcon) {
  Built built;
  ASSERT_TRUE(built.app);
  auto& rt = platform_mock::runtime(*built.app);
  EXPECT_TRUE(rt.find_all("create_window").empty());
  EXPECT_TRUE(rt.find_all("create_tray").empty());
  ASSERT_TRUE(platform_mock::start(*built.app));
  EXPECT_FALSE(built.window_before_setup);
  EXPECT_FALSE(built.tray_before_setup);
}

TEST(GeneratedContextApp, PageCommandsReachTheDispatcherOnlyWhenAdmitted) {
  Built built;
  ASSERT_TRUE(built.app);
  ASSERT_TRUE(platform_mock::start(*built.app));
  auto& rt = platform_mock::runtime(*built.app);
  const std::string server(velvaro::DEFAULT_SERVER_URL);

  auto admitted = rt.invoke("main", "desktop_set_badge", {{"count", 3}}, platform_mock::remote(server + "/app?x=1#y"));
  rt.run_until_idle();
  EXPECT_TRUE(admitted->ok());
  EXPECT_EQ(built.dispatched, std::vector<std::string>{"desktop_set_badge"});

  auto from_start_page = rt.invoke("main", "desktop_notify", {{"title", "t"}}, platform_mock::local());
  auto misspelt = rt.invoke("main", "desktop_set_badges", {{"count", 3}}, platform_mock::remote(server + "/app"));
  rt.run_until_idle();
  for (const auto& refused : {from_start_page, misspelt}) {
    EXPECT_TRUE(refused->answered());
    EXPECT_FALSE(refused->ok());
    EXPECT_FALSE(refused->error().empty());
  }
  // Refused by the check before any handler is searched: not the answer for a command without one.
  EXPECT_NE(misspelt->error().find("desktop_set_badges"), std::string::npos) << misspelt->error();
  EXPECT_EQ(misspelt->error().find("not found"), std::string::npos) << misspelt->error();
  EXPECT_EQ(built.dispatched.size(), 1u);
}

}  // namespace
