// The Linux services inside a real application build, on the in-memory runtime.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app_shared.h"
#include "platform/app.h"
#include "platform/services/autostart.h"
#include "platform/services/deep_link.h"
#include "platform/services/single_instance.h"
#include "platform/services/window_state.h"
#include "platform_mock/mock.h"
#include "temp_home.h"
#include "window_state_file.h"

using namespace platform;
using services_test::read_text;
using services_test::TempHome;
using services_test::write_text;

namespace {

// Leaves a mark when initialized, to show which services a build reached.
class MarkerService : public Service {
 public:
  explicit MarkerService(std::filesystem::path mark) : mark_(std::move(mark)) {}
  std::string name() const override { return "marker"; }
  Status initialize(App&) override {
    write_text(mark_, "initialized");
    return {};
  }

 private:
  std::filesystem::path mark_;
};

Result<App> build_with_window_state(std::uint32_t flags) {
  Builder builder;
  builder.add_service(WindowStateService::create(flags, ".window-state.json"));
  return builder.build(platform_mock::test_context(), {"/usr/bin/velvaro"});
}

}  // namespace

TEST(WindowStateService, SavedAtTheRegularEndAndRestoredWhenTheWindowIsCreated) {
  TempHome home;
  const auto file = home.config() / "app.velvaro.test" / ".window-state.json";
  {
    auto app = build_with_window_state(kStateAll);
    ASSERT_TRUE(app);
    ASSERT_TRUE(platform_mock::start(*app));
    ASSERT_TRUE(WindowBuilder(*app, "main", LocalPage{"index.html"}).inner_size(1280, 800).build());
    auto& rt = platform_mock::runtime(*app);
    EXPECT_FALSE(rt.find("set_geometry"));  // first start: nothing to restore
    auto* w = rt.window_mut("main");
    w->x = 40, w->y = 30, w->width = 1000, w->height = 700, w->decorated = false;
    EXPECT_FALSE(std::filesystem::exists(file));  // nothing is written before the end
    ASSERT_TRUE(app->exit(0));
    rt.run_until_idle();
    ASSERT_TRUE(rt.exit_record());
  }
  auto saved = services::decode_window_states(read_text(file));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->at("main"), (services::SavedWindow{40, 30, 1000, 700, false, true, false, false}));

  auto app = build_with_window_state(kStateAll);
  ASSERT_TRUE(app);
  ASSERT_TRUE(platform_mock::start(*app));
  ASSERT_TRUE(WindowBuilder(*app, "main", LocalPage{"index.html"}).inner_size(1280, 800).build());
  auto restored = platform_mock::runtime(*app).window("main");
  EXPECT_EQ(restored->x, 40);
  EXPECT_EQ(restored->width, 1000);
  EXPECT_FALSE(restored->decorated);
}

TEST(WindowStateService, AMaximizedWindowKeepsItsNormalSizeAndPlace) {
  TempHome home;
  {
    auto app = build_with_window_state(kStateAll);
    ASSERT_TRUE(app);
    ASSERT_TRUE(platform_mock::start(*app));
    ASSERT_TRUE(WindowBuilder(*app, "main", LocalPage{"index.html"}).inner_size(1280, 800).build());
    auto& rt = platform_mock::runtime(*app);
    auto* w = rt.window_mut("main");
    w->x = 0, w->y = 0, w->width = 1920, w->height = 1080, w->maximized = true;
    ASSERT_TRUE(app->exit(0));
    rt.run_until_idle();
  }
  auto saved = services::decode_window_states(read_text(home.config() / "app.velvaro.test" / ".window-state.json"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->at("main").width, 1280);
  EXPECT_EQ(saved->at("main").height, 800);
  EXPECT_TRUE(saved->at("main").maximized);
}

TEST(WindowStateService, OnlyTheFlaggedPartsAreRestored) {
  TempHome home;
  write_text(home.config() / "app.velvaro.test" / ".window-state.json",
             services::encode_window_states({{"main", {40, 30, 1000, 700, true, true, false, true}}}));
  auto app = build_with_window_state(kStateSize);
  ASSERT_TRUE(app);
  ASSERT_TRUE(platform_mock::start(*app));
  ASSERT_TRUE(WindowBuilder(*app, "main", LocalPage{"index.html"}).inner_size(1280, 800).build());
  auto w = platform_mock::runtime(*app).window("main");
  EXPECT_EQ(w->width, 1000);
  EXPECT_EQ(w->height, 700);
  EXPECT_EQ(w->x, 0);
  EXPECT_FALSE(w->maximized);
  EXPECT_FALSE(w->fullscreen);
  EXPECT_TRUE(w->decorated);
}

TEST(WindowStateService, ACorruptFileOpensTheWindowAsOnAFirstStart) {
  TempHome home;
  write_text(home.config() / "app.velvaro.test" / ".window-state.json", "{\"format\": \"velvaro-window-st");
  auto app = build_with_window_state(kStateAll);
  ASSERT_TRUE(app);
  ASSERT_TRUE(platform_mock::start(*app));
  ASSERT_TRUE(WindowBuilder(*app, "main", LocalPage{"index.html"}).inner_size(1280, 800).build());
  EXPECT_FALSE(platform_mock::runtime(*app).find("set_geometry"));
}

TEST(SingleInstanceService, LaterStartExitsWith0DuringItsBuildAndTheCallbackRunsOnTheMainThread) {
  TempHome home;
  struct Received {
    std::vector<std::string> args;
    std::string cwd;
    std::thread::id thread;
  };
  std::vector<Received> received;
  Builder first;
  first.add_service(SingleInstance::create([&](const App&, std::vector<std::string> args, std::string cwd) {
    received.push_back({std::move(args), std::move(cwd), std::this_thread::get_id()});
  }));
  auto app = first.build(platform_mock::test_context(), {"/usr/bin/velvaro"});
  ASSERT_TRUE(app);
  ASSERT_TRUE(platform_mock::start(*app));

  const auto mark = home.root() / "later-service";
  const auto cwd = home.root() / "cwd";
  std::filesystem::create_directories(cwd);
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        std::filesystem::current_path(cwd);
        Builder later;
        later.add_service(SingleInstance::create([](const App&, std::vector<std::string>, std::string) {}));
        later.add_service(std::make_unique<MarkerService>(mark));
        (void)later.build(platform_mock::test_context(), {"/usr/bin/velvaro", "velvaro://open/inbox"});
        std::_Exit(7);  // not reached: the build ends the process
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::exists(mark));

  auto& rt = platform_mock::runtime(*app);
  for (int i = 0; i < 500 && received.empty(); ++i) {
    rt.run_until_idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].args, (std::vector<std::string>{"/usr/bin/velvaro", "velvaro://open/inbox"}));
  EXPECT_EQ(received[0].cwd, cwd.string());
  EXPECT_EQ(received[0].thread, std::this_thread::get_id());

  // Clean-up releases the lock and the socket: a new build is the running instance again.
  for (auto& entry : app->shared()->services) entry.second->cleanup();
  Builder again;
  again.add_service(SingleInstance::create([](const App&, std::vector<std::string>, std::string) {}));
  EXPECT_TRUE(again.build(platform_mock::test_context(), {"/usr/bin/velvaro"}));
}

TEST(DeepLinkService, StartTimeLinkAndPerUserRegistration) {
  TempHome home;
  auto context = platform_mock::test_context();
  context.config.plugins = Json::parse(R"({"deep-link": {"desktop": {"schemes": ["velvaro"]}}})");
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> link;
  } cases[] = {
      {{"/usr/bin/velvaro", "Velvaro://open/inbox"}, "velvaro://open/inbox"},
      {{"/usr/bin/velvaro"}, std::nullopt},
      {{"/usr/bin/velvaro", "velvaro://a", "velvaro://b"}, std::nullopt},
      {{"/usr/bin/velvaro", "https://example.com/"}, std::nullopt},
  };
  for (const auto& c : cases) {
    Builder builder;
    builder.add_service(DeepLink::create());
    auto app = builder.build(context, c.args);
    ASSERT_TRUE(app);
    auto current = app->service<DeepLink>()->get_current();
    ASSERT_TRUE(current);
    if (c.link) {
      ASSERT_TRUE(*current);
      ASSERT_EQ((*current)->size(), 1u);
      EXPECT_EQ((*current)->front().href(), *c.link);
    } else {
      EXPECT_FALSE(*current) << c.args.back();
    }
  }

  Builder builder;
  builder.add_service(DeepLink::create());
  auto app = builder.build(context, {"/usr/bin/velvaro"});
  ASSERT_TRUE(app);
  ASSERT_TRUE(app->service<DeepLink>()->register_all());
  const auto entry = read_text(home.data() / "applications" / "app.velvaro.test.desktop");
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/velvaro;\n"), std::string::npos);
  EXPECT_NE(entry.find("Exec=\"" + std::filesystem::read_symlink("/proc/self/exe").string() + "\" %u\n"),
            std::string::npos);
  EXPECT_NE(read_text(home.config() / "mimeapps.list").find("x-scheme-handler/velvaro=app.velvaro.test.desktop"),
            std::string::npos);
}

TEST(AutostartService, EntryNamedAfterTheProductRunsTheExecutableItself) {
  TempHome home;
  Builder builder;
  builder.add_service(Autostart::create({}, std::nullopt));
  auto app = builder.build(platform_mock::test_context(), {"/usr/bin/velvaro"});
  ASSERT_TRUE(app);
  auto* autostart = app->service<Autostart>();
  EXPECT_EQ(autostart->is_enabled(), false);
  ASSERT_TRUE(autostart->enable());
  EXPECT_EQ(autostart->is_enabled(), true);
  const auto entry = read_text(home.config() / "autostart" / "Test.desktop");
  EXPECT_NE(entry.find("Exec=\"" + std::filesystem::read_symlink("/proc/self/exe").string() + "\"\n"),
            std::string::npos);
  ASSERT_TRUE(autostart->disable());
  EXPECT_EQ(autostart->is_enabled(), false);

  // A name that cannot name the file fails the build rather than a later call.
  Builder refused;
  refused.add_service(Autostart::create({}, std::string("../Test")));
  EXPECT_FALSE(refused.build(platform_mock::test_context(), {"/usr/bin/velvaro"}));
}

TEST(WindowStateService, AWindowClosedBeforeTheEndKeepsTheStateItHadWhenClosing) {
  TempHome home;
  {
    auto app = build_with_window_state(kStateAll);
    ASSERT_TRUE(app);
    ASSERT_TRUE(platform_mock::start(*app));
    auto window = WindowBuilder(*app, "main", LocalPage{"index.html"}).inner_size(1280, 800).build();
    ASSERT_TRUE(window);
    auto& rt = platform_mock::runtime(*app);
    auto* w = rt.window_mut("main");
    w->x = 5, w->y = 6, w->width = 1111, w->height = 777;
    w->visible = false;  // a window on its way out may be hidden already
    // What the framework reports while the window still exists, just before it goes.
    app->service<WindowStateService>()->on_window_closing(*app, *window);
    rt.user_close_window("main");  // the last window: the loop ends regularly
    ASSERT_TRUE(rt.exit_record());
    EXPECT_EQ(rt.exit_record()->code, 0);
  }
  auto saved = services::decode_window_states(read_text(home.config() / "app.velvaro.test" / ".window-state.json"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->at("main"), (services::SavedWindow{5, 6, 1111, 777, false, true, true, false}));
}
