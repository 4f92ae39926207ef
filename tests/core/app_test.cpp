// Builder, services, setup hook, page calls, menus, events and the loop's ends on the mock runtime.
#include "platform/app.h"

#include <gtest/gtest.h>

#include <thread>

#include "app_shared.h"
#include "platform_mock/mock.h"
#include "platform_mock/services.h"

namespace {

using platform::Json;

// A service that records its calls into a shared log.
class RecordingService : public platform::Service {
 public:
  RecordingService(std::string name, std::vector<std::string>* log, bool fail = false)
      : name_(std::move(name)), log_(log), fail_(fail) {}
  std::string name() const override { return name_; }
  platform::Status initialize(platform::App&) override {
    log_->push_back("init " + name_);
    if (fail_) return platform::fail(name_ + " could not start");
    return {};
  }
  bool handle_command(const platform::App&, platform::Invoke& call) override {
    log_->push_back("command " + call.command);
    call.responder.resolve("from " + name_);
    return true;
  }
  void on_exit(const platform::App&) override { log_->push_back("exit " + name_); }
  void cleanup() override { log_->push_back("cleanup " + name_); }

 private:
  std::string name_;
  std::vector<std::string>* log_;
  bool fail_;
};
struct First : RecordingService {
  using RecordingService::RecordingService;
};
struct Second : RecordingService {
  using RecordingService::RecordingService;
};
struct Third : RecordingService {
  using RecordingService::RecordingService;
};

// An app with a window "main", the given grants for local pages and a counting dispatcher.
struct Fixture {
  std::vector<std::string> log;
  int dispatched = 0;
  std::optional<platform::App> app;

  explicit Fixture(const std::vector<std::string>& granted) {
    auto context = platform_mock::test_context();
    context.access_table.has_own_manifest = true;
    platform_mock::grant(context.access_table, granted, "local");
    platform::Builder builder;
    builder.add_service(std::make_unique<First>("svc", &log));
    builder.set_dispatcher([this](const platform::App&, platform::Invoke& call) {
      ++dispatched;
      if (call.command != "desktop_ping") return false;
      call.responder.resolve("pong");
      return true;
    });
    builder.setup([](platform::App& a) -> platform::Status {
      auto w = platform::WindowBuilder(a, "main", platform::LocalPage{"index.html"}).title("T").build();
      if (!w) return std::unexpected(w.error());
      return {};
    });
    auto built = builder.build(std::move(context), {"/bin/test", "--flag"});
    EXPECT_TRUE(built);
    app = *built;
    EXPECT_TRUE(platform_mock::start(*app));
  }
  platform_mock::MockRuntime& rt() { return platform_mock::runtime(*app); }
  std::shared_ptr<platform_mock::Answer> call(const std::string& command, Json args = Json::object(),
                                              std::string window = "main") {
    return rt().invoke(std::move(window), command, std::move(args), platform_mock::local());
  }
};

TEST(Builder, InitializesServicesInOrderAndStopsAtTheFirstFailure) {
  std::vector<std::string> log;
  platform::Builder builder;
  builder.add_service(std::make_unique<First>("one", &log));
  builder.add_service(std::make_unique<Second>("two", &log, true));
  builder.add_service(std::make_unique<Third>("three", &log));
  auto app = builder.build(platform_mock::test_context(), {"/bin/test"});
  ASSERT_FALSE(app);
  EXPECT_EQ(app.error().message, "two could not start");
  EXPECT_EQ(log, (std::vector<std::string>{"init one", "init two"}));
}

TEST(Builder, ServicesAreFoundByTheirRegisteredType) {
  std::vector<std::string> log;
  platform::Builder builder;
  builder.add_service(std::make_unique<First>("one", &log));
  builder.add_service(platform::Opener::create());
  auto app = builder.build(platform_mock::test_context(), {"/bin/test"});
  ASSERT_TRUE(app);
  EXPECT_NE(app->service<First>(), nullptr);
  EXPECT_EQ(app->service<Second>(), nullptr);
  EXPECT_NE(platform_mock::mock_service<platform_mock::MockOpener>(*app), nullptr);
}

TEST(SetupHook, RunsOnceAndBeforeWorkPostedEarlier) {
  std::vector<std::string> order;
  platform::Builder builder;
  builder.setup([&](platform::App&) -> platform::Status {
    order.push_back("setup");
    return {};
  });
  auto app = builder.build(platform_mock::test_context(), {"/bin/test"});
  ASSERT_TRUE(app);
  // Work posted from another thread before the loop starts waits for the ready event.
  std::thread([&] { app->run_on_main_thread([&] { order.push_back("posted"); }); }).join();
  ASSERT_TRUE(platform_mock::start(*app));
  ASSERT_TRUE(platform_mock::start(*app));
  EXPECT_EQ(order, (std::vector<std::string>{"setup", "posted"}));
}

TEST(SetupHook, FailureStopsWithTheSetupMessageAnd101) {
  platform::Builder builder;
  builder.setup([](platform::App&) -> platform::Status { return platform::fail("no window"); });
  auto app = builder.build(platform_mock::test_context(), {"/bin/test"});
  ASSERT_TRUE(app);
  auto started = platform_mock::start(*app);
  ASSERT_FALSE(started);
  auto end = platform_mock::runtime(*app).exit_record();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 101);
  EXPECT_FALSE(end->exit_event_ran);
  EXPECT_EQ(end->message, "error while running setup hook: no window");
}

TEST(PageCalls, RefusedCallsNeverReachAHandler) {
  Fixture f({"desktop_ping", "desktop_unknown", "plugin:window|minimize", "plugin:window|maximize",
             "plugin:svc|do"});
  struct Case {
    std::string command;
    std::string window;
    bool ok;
    std::string answer;
    int dispatched;
  };
  const Case cases[] = {
      {"desktop_ping", "main", true, "pong", 1},
      {"desktop_ping", "other", false, "command desktop_ping not allowed by the access table", 0},
      {"desktop_notify", "main", false, "command desktop_notify not allowed by the access table", 0},
      {"desktop_unknown", "main", false, "Command desktop_unknown not found", 1},
      {"plugin:window|close", "main", false, "command plugin:window|close not allowed by the access table",
       0},
      {"plugin:window|maximize", "main", false,
       "plugin:window|maximize is not supported by this desktop framework", 0},
      {"plugin:svc|do", "main", true, "from svc", 0},
  };
  for (const auto& c : cases) {
    f.dispatched = 0;
    auto answer = f.call(c.command, Json::object(), c.window);
    ASSERT_TRUE(answer->answered()) << c.command;
    EXPECT_EQ(answer->ok(), c.ok) << c.command;
    EXPECT_EQ(answer->value(), c.answer) << c.command;
    EXPECT_EQ(f.dispatched, c.dispatched) << c.command;
  }
  EXPECT_TRUE(f.call("plugin:window|minimize")->ok());
  EXPECT_TRUE(f.rt().find("minimize", "main"));
  EXPECT_TRUE(f.rt().window("main")->minimized);
}

TEST(PageCalls, RemoteCallerDoesNotMatchALocalGrant) {
  Fixture f({"desktop_ping"});
  auto answer =
      f.rt().invoke("main", "desktop_ping", Json::object(), platform_mock::remote("https://x.example/"));
  EXPECT_EQ(answer->error(), "command desktop_ping not allowed by the access table");
  EXPECT_EQ(f.dispatched, 0);
}

TEST(Menus, EachActivationReachesEveryListenerOnce) {
  std::vector<std::string> heard;
  platform::Builder builder;
  builder.on_menu_event(
      [&](const platform::App&, const platform::MenuEvent& e) { heard.push_back("a:" + e.id); });
  builder.on_menu_event(
      [&](const platform::App&, const platform::MenuEvent& e) { heard.push_back("b:" + e.id); });
  std::optional<platform::CheckMenuItem> check;
  std::vector<platform::TrayIconEvent::Kind> clicks;
  builder.setup([&](platform::App& app) -> platform::Status {
    auto quit = platform::make_menu_item(app, "menu-quit", "Beenden", true);
    check = *platform::make_check_menu_item(app, "menu-autostart", "Autostart", true, false);
    auto menu = platform::make_menu(app, {*quit, *platform::make_separator(app), *check});
    auto tray = platform::TrayIconBuilder("main-tray")
                    .tooltip("T")
                    .menu(*menu)
                    .on_tray_icon_event([&](const platform::App&, const platform::TrayIconEvent& e) {
                      clicks.push_back(e.kind);
                    })
                    .build(app);
    if (!tray) return std::unexpected(tray.error());
    return {};
  });
  auto app = builder.build(platform_mock::test_context(), {"/bin/test"});
  ASSERT_TRUE(app && platform_mock::start(*app));
  auto& rt = platform_mock::runtime(*app);
  rt.activate_menu_item("menu-quit");
  rt.activate_menu_item("menu-autostart");
  EXPECT_EQ(heard,
            (std::vector<std::string>{"a:menu-quit", "b:menu-quit", "a:menu-autostart", "b:menu-autostart"}));
  EXPECT_TRUE(*check->is_checked());
  rt.tray_event({platform::TrayIconEvent::Kind::Click, "main-tray", platform::MouseButton::Left,
                 platform::ButtonState::Up});
  rt.tray_event({platform::TrayIconEvent::Kind::Click, "other-tray", platform::MouseButton::Left,
                 platform::ButtonState::Up});
  EXPECT_EQ(clicks, std::vector<platform::TrayIconEvent::Kind>{platform::TrayIconEvent::Kind::Click});
  EXPECT_EQ(*platform::TrayIcon(*app, "main-tray").tooltip(), "T");

  // A change from another thread is carried out on the main thread.
  std::thread([&] { (void)check->set_text("Beim Anmelden starten"); }).join();
  EXPECT_FALSE(rt.find("menu_item_changed", "menu-autostart"));
  rt.run_until_idle();
  auto changed = rt.find("menu_item_changed", "menu-autostart");
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->detail["text"], "Beim Anmelden starten");
}

TEST(Menus, PageBuiltMenuPopsUpAndReachesTheListeners) {
  Fixture f({"plugin:menu|new", "plugin:menu|popup"});
  std::vector<std::string> heard;
  // Listeners are registered with the builder; use the shared record's list for this fixture.
  f.app->shared()->menu_listeners.push_back(
      [&](const platform::App&, const platform::MenuEvent& e) { heard.push_back(e.id); });
  auto item =
      f.call("plugin:menu|new", {{"kind", "MenuItem"}, {"options", {{"id", "menu-zoom-in"}, {"text", "+"}}}});
  ASSERT_TRUE(item->ok()) << item->value();
  auto menu = f.call("plugin:menu|new",
                     {{"kind", "Menu"}, {"options", {{"items", {{item->value()[0], "MenuItem"}}}}}});
  ASSERT_TRUE(menu->ok()) << menu->value();
  ASSERT_TRUE(f.call("plugin:menu|popup", {{"rid", menu->value()[0]}})->ok());
  EXPECT_TRUE(f.rt().find("popup_menu", "main"));
  f.rt().activate_menu_item("menu-zoom-in");
  EXPECT_EQ(heard, std::vector<std::string>{"menu-zoom-in"});
}

TEST(Events, ReachPageListenersAndProgramListeners) {
  Fixture f({"plugin:event|listen", "plugin:event|unlisten"});
  std::vector<Json> program;
  f.app->listen("desktop-navigate", [&](const Json& payload) { program.push_back(payload); });
  auto id = f.call("plugin:event|listen", {{"event", "desktop-navigate"}, {"handler", 7}});
  ASSERT_TRUE(id->ok());
  ASSERT_TRUE(f.app->emit("desktop-navigate", {{"path", "/inbox"}}));
  ASSERT_TRUE(f.app->emit("other-event", 1));
  ASSERT_EQ(program.size(), 1u);
  EXPECT_EQ(program[0], (Json{{"path", "/inbox"}}));
  auto evals = f.rt().find_all("eval", "main");
  ASSERT_EQ(evals.size(), 1u);
  EXPECT_EQ(
      evals[0].detail["script"],
      R"(window.__DESKTOP__ && window.__DESKTOP__.__deliver({"event":"desktop-navigate","payload":{"path":"/inbox"}}))");
  // Another window's page cannot drop it; the page that registered it can, by its own handler id.
  platform_mock::grant(f.app->shared()->context.access_table, {"plugin:event|unlisten"}, "local", "other");
  ASSERT_TRUE(f.call("plugin:event|unlisten", {{"eventId", 7}}, "other")->ok());
  ASSERT_TRUE(f.app->emit("desktop-navigate", 1));
  EXPECT_EQ(f.rt().find_all("eval", "main").size(), 2u);
  auto dropped = f.call("plugin:event|unlisten", {{"event", "desktop-navigate"}, {"eventId", 7}});
  ASSERT_TRUE(dropped->ok()) << dropped->value();
  ASSERT_TRUE(f.app->emit("desktop-navigate", 2));
  EXPECT_EQ(f.rt().find_all("eval", "main").size(), 2u);
}

TEST(Events, PageListenersEndWithTheirDocument) {
  Fixture f({"plugin:event|listen"});
  ASSERT_TRUE(f.call("plugin:event|listen", {{"event", "deep-link://new-url"}})->ok());
  ASSERT_TRUE(f.app->emit("deep-link://new-url", "velvaro://open/inbox?secret=1"));
  EXPECT_EQ(f.rt().find_all("eval", "main").size(), 1u);
  // The window moves to the next document: what the earlier one registered gets nothing more.
  ASSERT_TRUE(f.rt().navigate("main", "https://next.example/"));
  ASSERT_TRUE(f.app->emit("deep-link://new-url", "velvaro://open/inbox?secret=2"));
  EXPECT_EQ(f.rt().find_all("eval", "main").size(), 1u);
  // The new document's own listener is heard.
  ASSERT_TRUE(f.call("plugin:event|listen", {{"event", "deep-link://new-url"}})->ok());
  ASSERT_TRUE(f.app->emit("deep-link://new-url", "velvaro://open/inbox"));
  EXPECT_EQ(f.rt().find_all("eval", "main").size(), 2u);
}

TEST(Exit, RegularEndsRunTheExitEventFirst) {
  {
    Fixture f({});
    ASSERT_TRUE(f.app->exit(3));
    f.rt().run_until_idle();
    auto end = f.rt().exit_record();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 3);
    EXPECT_TRUE(end->exit_event_ran);
    EXPECT_EQ(f.log, (std::vector<std::string>{"init svc", "exit svc", "cleanup svc"}));
  }
  {
    Fixture f({});
    f.rt().user_close_window("main");
    auto end = f.rt().exit_record();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
    EXPECT_TRUE(end->exit_event_ran);
  }
}

TEST(Exit, RestartCleansUpAndStartsAgainWithoutTheExitEvent) {
  Fixture f({});
  f.app->shared()->menu_listeners.push_back(
      [](const platform::App& app, const platform::MenuEvent&) { app.restart(); });
  f.rt().activate_menu_item("menu-restart");
  auto end = f.rt().exit_record();
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->restarted);
  EXPECT_FALSE(end->exit_event_ran);
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(f.log, (std::vector<std::string>{"init svc", "cleanup svc"}));
  auto spawn = f.rt().find("spawn_self");
  ASSERT_TRUE(spawn);
  EXPECT_EQ(spawn->detail["args"], Json::array({"/bin/test", "--flag"}));
}

TEST(Windows, CallsFromOtherThreadsAreCarriedOutOnTheMainThread) {
  Fixture f({});
  auto window = f.app->get_window("main");
  ASSERT_TRUE(window);
  EXPECT_FALSE(f.app->get_window("nope"));
  std::thread([&] {
    EXPECT_TRUE(window->set_zoom(1.25));
    EXPECT_TRUE(window->request_user_attention(platform::AttentionKind::Informational));
  }).join();
  EXPECT_FALSE(f.rt().find("set_zoom"));
  f.rt().run_until_idle();
  EXPECT_EQ(f.rt().window("main")->zoom, 1.25);
  EXPECT_TRUE(f.rt().window("main")->attention_requested);
  EXPECT_FALSE(platform::Window(*f.app, "gone").show());
}

struct Record {
  int value = 0;
};

TEST(ManagedState, OneRecordPerTypeAndMissingIsFatal) {
  Fixture f({});
  EXPECT_TRUE(f.app->manage(std::make_shared<Record>(Record{1})));
  EXPECT_FALSE(f.app->manage(std::make_shared<Record>(Record{2})));
  EXPECT_EQ(f.app->state<Record>().value, 1);
  EXPECT_EXIT((void)f.app->state<int>(), testing::ExitedWithCode(101), "state not managed for type");
}

}  // namespace

namespace {

TEST(MockHooks, NavigationNewWindowAndDownloadsReachTheWindowsHooks) {
  std::vector<std::string> seen;
  platform::Builder builder;
  builder.setup([&](platform::App& app) -> platform::Status {
    auto w = platform::WindowBuilder(app, "main", platform::LocalPage{"index.html"})
                 .on_navigation([&](const platform::Url& url) {
                   seen.push_back("nav " + url.href());
                   return url.href().starts_with("https://ok.example/");
                 })
                 .on_new_window([&](const platform::Url& url) { seen.push_back("new " + url.href()); })
                 .on_download([&](const platform::Window& window, platform::DownloadEvent& event) {
                   if (auto* requested = std::get_if<platform::DownloadRequested>(&event)) {
                     seen.push_back("download " + window.label());
                     requested->destination = "/tmp/chosen.bin";
                     return requested->url.href().ends_with(".bin");
                   }
                   seen.push_back("finished");
                   return true;
                 })
                 .build();
    if (!w) return std::unexpected(w.error());
    return {};
  });
  auto app = builder.build(platform_mock::test_context(), {"/bin/test"});
  ASSERT_TRUE(app && platform_mock::start(*app));
  auto& rt = platform_mock::runtime(*app);
  EXPECT_TRUE(rt.navigate("main", "https://ok.example/app"));
  EXPECT_FALSE(rt.navigate("main", "https://elsewhere.example/"));
  EXPECT_EQ(rt.window("main")->url, "https://ok.example/app");
  rt.request_new_window("main", "https://elsewhere.example/x");
  EXPECT_EQ(rt.download_requested("main", "https://ok.example/f.bin", "/tmp/f.bin"),
            std::filesystem::path("/tmp/chosen.bin"));
  EXPECT_EQ(rt.download_requested("main", "https://ok.example/f.exe", "/tmp/f.exe"), std::nullopt);
  rt.download_finished("main", "https://ok.example/f.bin", std::filesystem::path("/tmp/chosen.bin"), true);
  EXPECT_EQ(seen, (std::vector<std::string>{"nav https://ok.example/app", "nav https://elsewhere.example/",
                                            "new https://elsewhere.example/x", "download main",
                                            "download main", "finished"}));
  EXPECT_EQ(rt.find_all("create_window").size(), 1u);  // a new-window request never opens a window
}

}  // namespace
