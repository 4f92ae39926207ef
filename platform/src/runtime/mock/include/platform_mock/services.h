// Scriptable mocks of the seven framework services (target `platform_services_mock`, which defines
// their create() functions). A test reaches them through the app:
//
//   auto* autostart = platform_mock::mock_service<platform_mock::MockAutostart>(app);
//   autostart->fail_next = "access denied";
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/autostart.h"
#include "platform/services/deep_link.h"
#include "platform/services/notification.h"
#include "platform/services/opener.h"
#include "platform/services/single_instance.h"
#include "platform/services/updater.h"
#include "platform/services/window_state.h"

namespace platform_mock {

// The mock behind service interface `S` registered with the app (nullptr when absent or not a mock).
template <class M>
M* mock_service(const platform::App& app) {
  return dynamic_cast<M*>(app.service<typename M::Interface>());
}

// The names of the mock services (Service::name()) in the order of their initialize() calls, in this
// process since the last clear.
std::vector<std::string> initialization_order();
void clear_initialization_order();

// Each mock can be told to fail its initialization.
struct MockServiceBase {
  std::optional<std::string> fail_initialize;  // error text for initialize()
  int initialized = 0;                         // number of initialize() calls
  int cleanups = 0, exits = 0;                 // cleanup() / on_exit() calls
};

class MockAutostart : public platform::Autostart, public MockServiceBase {
 public:
  using Interface = platform::Autostart;
  MockAutostart(std::vector<std::string> launch_args, std::optional<std::string> entry_name)
      : args(std::move(launch_args)), app_name(std::move(entry_name)) {}
  platform::Status initialize(platform::App&) override;
  void cleanup() override { ++cleanups; }
  platform::Result<bool> is_enabled() override;
  platform::Status enable() override;
  platform::Status disable() override;

  std::vector<std::string> args;  // as created
  std::optional<std::string> app_name;
  bool enabled = false;
  std::optional<std::string> fail;  // every call fails with this text while set
  std::vector<std::string> calls;   // "is_enabled", "enable", "disable"
};

class MockNotifications : public platform::Notifications, public MockServiceBase {
 public:
  using Interface = platform::Notifications;
  platform::Status initialize(platform::App&) override;
  platform::Status show(platform::Notification notification) override;  // any thread
  std::vector<platform::Notification> shown() const;

 private:
  mutable std::mutex mutex_;
  std::vector<platform::Notification> shown_;
};

class MockOpener : public platform::Opener, public MockServiceBase {
 public:
  using Interface = platform::Opener;
  platform::Status initialize(platform::App&) override;
  platform::Status open_url(const std::string& url) override;

  std::vector<std::string> opened;
  std::optional<std::string> fail;
};

class MockUpdater : public platform::Updater, public MockServiceBase {
 public:
  using Interface = platform::Updater;
  platform::Status initialize(platform::App&) override;
  // Any thread (the calls run in async tasks' blocking work).
  platform::Result<std::optional<platform::Update>> check() override;
  platform::Status download_and_install(const platform::Update& update) override;

  // Scripted results, taken in order; when empty, check() finds no update and the install succeeds.
  void push_check_result(platform::Result<std::optional<platform::Update>> result);
  void push_install_result(platform::Status result);
  int checks() const;
  std::vector<platform::Update> installs() const;

 private:
  mutable std::mutex mutex_;
  std::deque<platform::Result<std::optional<platform::Update>>> check_results_;
  std::deque<platform::Status> install_results_;
  int checks_ = 0;
  std::vector<platform::Update> installs_;
};

class MockDeepLink : public platform::DeepLink, public MockServiceBase {
 public:
  using Interface = platform::DeepLink;
  platform::Status initialize(platform::App& app) override;
  platform::Status register_all() override;
  platform::Result<std::optional<std::vector<platform::Url>>> get_current() override;
  // The start-time rule: exactly the program path and one URL of `schemes` (default {"velvaro"}).
  std::optional<platform::Url> link_from_args(const std::vector<std::string>& args) const override;

  // New links arriving while running: emits "deep-link://new-url" with the URL texts to every target
  // (call on the test thread, then run_until_idle()).
  void inject_new_urls(const std::vector<std::string>& urls);

  std::vector<std::string> schemes{"velvaro"};
  std::optional<std::vector<platform::Url>> current;  // what get_current() answers
  std::optional<std::string> fail_register, fail_current;
  int registrations = 0;

 private:
  std::weak_ptr<platform::AppShared> app_;
};

class MockSingleInstance : public platform::SingleInstance, public MockServiceBase {
 public:
  using Interface = platform::SingleInstance;
  explicit MockSingleInstance(platform::SingleInstanceCallback callback) : callback_(std::move(callback)) {}
  platform::Status initialize(platform::App& app) override;
  void cleanup() override { ++cleanups; }
  // A later start handing over its arguments: the callback runs at once on the test thread (the
  // main thread); call run_until_idle() afterwards for what it posts.
  void inject_second_start(std::vector<std::string> args, std::string cwd);

 private:
  platform::SingleInstanceCallback callback_;
  std::weak_ptr<platform::AppShared> app_;
};

class MockWindowState : public platform::WindowStateService, public MockServiceBase {
 public:
  using Interface = platform::WindowStateService;
  MockWindowState(std::uint32_t state_flags, std::string file)
      : flags(state_flags), filename(std::move(file)) {}
  platform::Status initialize(platform::App&) override;
  platform::Status save_window_state() override;
  void on_window_created(const platform::App&, const platform::Window& window) override;
  void on_exit(const platform::App&) override;

  std::uint32_t flags;
  std::string filename;
  int saves = 0;                      // save_window_state() and the save at the loop's regular end
  std::vector<std::string> restored;  // labels of windows created (restore point)
};

}  // namespace platform_mock
