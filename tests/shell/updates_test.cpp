// Update checks on the mock runtime: the outcome table, the restart items, the background timing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell_app.h"
#include "updates.h"

namespace velvaro {
namespace {

using testing::ShellApp;
using CheckResult = platform::Result<std::optional<platform::Update>>;

platform::Update newer_update() {
  platform::Update update;
  update.version = *platform::Version::parse("0.2.0");
  update.current_version = *platform::Version::parse("0.1.0");
  update.target = "linux-x86_64";
  update.download_url = "https://updates.velvaro.example/velvaro-0.2.0";
  update.signature = "c2ln";
  return update;
}

struct OutcomeCase {
  const char* name;
  bool interactive;
  CheckResult check;
  platform::Status install;
  std::vector<std::string> notifications;
  std::string stderr_text;
  bool relabelled;
};

const char kInstalledBody[] =
    "Update installiert|Die neue Version ist beim nächsten Start aktiv — oder starte jetzt über Menü/Tray neu.";
const char kNoFeed[] = "Could not fetch a valid release JSON from the remote";
const char k404[] = "Download request failed with status: 404 Not Found";

TEST(UpdateCheck, OutcomesAreToldAsTheTableSays) {
  const OutcomeCase cases[] = {
      {"manual, no update", true, std::optional<platform::Update>{}, {},
       {"Velvaro ist aktuell|Du nutzt bereits die neueste Version."}, "", false},
      {"background, no update", false, std::optional<platform::Update>{}, {}, {}, "", false},
      {"manual, feed failed", true, platform::fail(kNoFeed), {},
       {std::string("Update-Prüfung fehlgeschlagen|") + kNoFeed}, "", false},
      {"background, feed failed", false, platform::fail(kNoFeed), {}, {},
       std::string("[updater] check failed: ") + kNoFeed + "\n", false},
      {"manual, download failed", true, newer_update(), platform::fail(k404),
       {std::string("Update-Prüfung fehlgeschlagen|") + k404}, "", false},
      {"background, download failed", false, newer_update(), platform::fail(k404), {},
       std::string("[updater] check failed: ") + k404 + "\n", false},
      {"manual, installed", true, newer_update(), {}, {kInstalledBody}, "", true},
      {"background, installed", false, newer_update(), {}, {kInstalledBody}, "", true},
  };
  for (const auto& c : cases) {
    ShellApp shell;
    ASSERT_TRUE(shell.start());
    auto& updater = shell.mock<platform_mock::MockUpdater>();
    updater.push_check_result(c.check);
    updater.push_install_result(c.install);

    ::testing::internal::CaptureStderr();
    shell.app().async().spawn(check_and_install_update(shell.app(), c.interactive));
    shell.rt().run_until_idle();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.stderr_text) << c.name;

    EXPECT_EQ(shell.notifications(), c.notifications) << c.name;
    EXPECT_EQ(updater.installs().size(), c.check && *c.check ? 1u : 0u) << c.name;
    auto items = shell.state().restart_items.lock();
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().text().value(),
              c.relabelled ? "Update bereit — jetzt neu starten" : "Kein Update ausstehend")
        << c.name;
    EXPECT_EQ(items->front().is_enabled().value(), c.relabelled) << c.name;
  }
}

TEST(UpdateCheck, AnnouncingWithoutRestartItemsOnlyNotifies) {
  ShellApp shell;
  ASSERT_TRUE(shell.start());
  shell.state().restart_items.lock()->clear();
  shell.rt().clear_operations();
  announce_update_installed(shell.app());
  EXPECT_EQ(shell.notifications(), std::vector<std::string>{kInstalledBody});
  EXPECT_FALSE(shell.rt().find("menu_item_changed"));
}

// An update service whose check takes `check_duration` of the runtime's (virtual) time.
class TimedUpdater final : public platform::Updater {
 public:
  platform::Status initialize(platform::App&) override { return {}; }
  platform::Result<std::optional<platform::Update>> check() override {
    check_times.push_back(clock());
    if (during_check) during_check();
    return std::optional<platform::Update>{};
  }
  platform::Status download_and_install(const platform::Update&) override { return {}; }

  std::function<platform::AsyncRuntime::Clock::time_point()> clock;
  std::function<void()> during_check;
  std::vector<platform::AsyncRuntime::Clock::time_point> check_times;
};

TEST(BackgroundUpdates, FirstAfter15SecondsThen14400SecondsAfterEachCheckEnded) {
  using std::chrono::hours;
  using std::chrono::seconds;
  testing::TempHome home;
  platform::Builder builder;
  auto timed = std::make_unique<TimedUpdater>();
  TimedUpdater* updater = timed.get();
  builder.add_service(std::unique_ptr<platform::Updater>(std::move(timed)));
  auto app = builder.build(platform_mock::test_context(), {"velvaro"});
  ASSERT_TRUE(app);
  auto& rt = platform_mock::runtime(*app);
  updater->clock = [&rt] { return rt.now(); };

  const auto t0 = rt.now();
  app->async().spawn(periodic_update_task(*app));
  rt.run_until_idle();
  rt.advance(seconds(14));
  EXPECT_TRUE(updater->check_times.empty());
  rt.advance(seconds(1));
  ASSERT_EQ(updater->check_times.size(), 1u);
  EXPECT_EQ(updater->check_times[0] - t0, seconds(15));

  // The second check lasts five hours: the next one starts 14400 s after it has ended.
  updater->during_check = [&] {
    updater->during_check = nullptr;
    rt.advance(hours(5));
  };
  rt.advance(seconds(14400));
  ASSERT_EQ(updater->check_times.size(), 2u);
  EXPECT_EQ(updater->check_times[1] - t0, seconds(15 + 14400));
  rt.advance(seconds(14400) - seconds(1));
  EXPECT_EQ(updater->check_times.size(), 2u);
  rt.advance(seconds(1));
  ASSERT_EQ(updater->check_times.size(), 3u);
  EXPECT_EQ(updater->check_times[2] - t0, seconds(15 + 14400) + hours(5) + seconds(14400));
}

TEST(BackgroundUpdates, AFatalErrorEndsOnlyTheTask) {
  testing::TempHome home;
  platform::Builder builder;
  builder.add_service(platform::Updater::create());
  builder.add_service(platform::Notifications::create());
  auto app = builder.build(platform_mock::test_context(), {"velvaro"});
  ASSERT_TRUE(app);
  auto& rt = platform_mock::runtime(*app);
  // No AppState is registered: announcing the installed update is fatal inside the task.
  platform_mock::mock_service<platform_mock::MockUpdater>(*app)->push_check_result(newer_update());

  ::testing::internal::CaptureStderr();
  app->async().spawn(periodic_update_task(*app));
  rt.run_until_idle();
  rt.advance(std::chrono::seconds(15));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("AppState"), std::string::npos) << "stderr: " << err;
  EXPECT_EQ(rt.pending_timers(), 0u);  // no further background checks
  EXPECT_FALSE(rt.exit_record());       // the program goes on
}

}  // namespace
}  // namespace velvaro
