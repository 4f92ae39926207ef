// Scriptable mocks of the framework's services; create() here replaces the real ones in tests.
#include "platform_mock/services.h"

namespace platform_mock {
namespace {
std::mutex g_order_mutex;
std::vector<std::string> g_order;

platform::Status init(MockServiceBase& base, std::string name) {
  {
    std::lock_guard lock(g_order_mutex);
    g_order.push_back(std::move(name));
  }
  ++base.initialized;
  if (base.fail_initialize) return platform::fail(*base.fail_initialize);
  return {};
}
}  // namespace

std::vector<std::string> initialization_order() {
  std::lock_guard lock(g_order_mutex);
  return g_order;
}
void clear_initialization_order() {
  std::lock_guard lock(g_order_mutex);
  g_order.clear();
}

// ---- autostart
platform::Status MockAutostart::initialize(platform::App&) {
  return init(*this, name());
}
platform::Result<bool> MockAutostart::is_enabled() {
  calls.push_back("is_enabled");
  if (fail) return platform::fail(*fail);
  return enabled;
}
platform::Status MockAutostart::enable() {
  calls.push_back("enable");
  if (fail) return platform::fail(*fail);
  enabled = true;
  return {};
}
platform::Status MockAutostart::disable() {
  calls.push_back("disable");
  if (fail) return platform::fail(*fail);
  enabled = false;
  return {};
}

// ---- notifications
platform::Status MockNotifications::initialize(platform::App&) {
  return init(*this, name());
}
platform::Status MockNotifications::show(platform::Notification notification) {
  std::lock_guard lock(mutex_);
  shown_.push_back(std::move(notification));
  return {};
}
std::vector<platform::Notification> MockNotifications::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

// ---- opener
platform::Status MockOpener::initialize(platform::App&) {
  return init(*this, name());
}
platform::Status MockOpener::open_url(const std::string& url) {
  opened.push_back(url);
  if (fail) return platform::fail(*fail);
  return {};
}

// ---- updater
platform::Status MockUpdater::initialize(platform::App&) {
  return init(*this, name());
}
platform::Result<std::optional<platform::Update>> MockUpdater::check() {
  std::lock_guard lock(mutex_);
  ++checks_;
  if (check_results_.empty()) return std::optional<platform::Update>();
  auto r = std::move(check_results_.front());
  check_results_.pop_front();
  return r;
}
platform::Status MockUpdater::download_and_install(const platform::Update& update) {
  std::lock_guard lock(mutex_);
  installs_.push_back(update);
  if (install_results_.empty()) return {};
  auto r = std::move(install_results_.front());
  install_results_.pop_front();
  return r;
}
void MockUpdater::push_check_result(platform::Result<std::optional<platform::Update>> result) {
  std::lock_guard lock(mutex_);
  check_results_.push_back(std::move(result));
}
void MockUpdater::push_install_result(platform::Status result) {
  std::lock_guard lock(mutex_);
  install_results_.push_back(std::move(result));
}
int MockUpdater::checks() const {
  std::lock_guard lock(mutex_);
  return checks_;
}
std::vector<platform::Update> MockUpdater::installs() const {
  std::lock_guard lock(mutex_);
  return installs_;
}

// ---- deep link
platform::Status MockDeepLink::initialize(platform::App& app) {
  app_ = app.shared();
  return init(*this, name());
}
platform::Status MockDeepLink::register_all() {
  ++registrations;
  if (fail_register) return platform::fail(*fail_register);
  return {};
}
platform::Result<std::optional<std::vector<platform::Url>>> MockDeepLink::get_current() {
  if (fail_current) return platform::fail(*fail_current);
  return current;
}
std::optional<platform::Url> MockDeepLink::link_from_args(const std::vector<std::string>& args) const {
  if (args.size() != 2) return std::nullopt;
  auto url = platform::Url::parse(args[1]);
  if (!url) return std::nullopt;
  for (const auto& scheme : schemes)
    if (args[1].size() > scheme.size() && args[1].compare(0, scheme.size() + 1, scheme + ":") == 0)
      return url;
  return std::nullopt;
}
void MockDeepLink::inject_new_urls(const std::vector<std::string>& urls) {
  auto shared = app_.lock();
  if (!shared) return;
  platform::App app(shared);
  (void)app.emit(platform::kDeepLinkEvent, platform::Json(urls));
}

// ---- single instance
platform::Status MockSingleInstance::initialize(platform::App& app) {
  app_ = app.shared();
  return init(*this, name());
}
void MockSingleInstance::inject_second_start(std::vector<std::string> args, std::string cwd) {
  auto shared = app_.lock();
  if (!shared || !callback_) return;
  callback_(platform::App(shared), std::move(args), std::move(cwd));
}

// ---- window state
platform::Status MockWindowState::initialize(platform::App&) {
  return init(*this, name());
}
platform::Status MockWindowState::save_window_state() {
  ++saves;
  return {};
}
void MockWindowState::on_window_created(const platform::App&, const platform::Window& window) {
  restored.push_back(window.label());
}
void MockWindowState::on_exit(const platform::App&) {
  ++exits;
  ++saves;
}

}  // namespace platform_mock

namespace platform {
std::unique_ptr<Autostart> Autostart::create(std::vector<std::string> args,
                                             std::optional<std::string> app_name) {
  return std::make_unique<platform_mock::MockAutostart>(std::move(args), std::move(app_name));
}
std::unique_ptr<Notifications> Notifications::create() {
  return std::make_unique<platform_mock::MockNotifications>();
}
std::unique_ptr<Opener> Opener::create() {
  return std::make_unique<platform_mock::MockOpener>();
}
std::unique_ptr<Updater> Updater::create() {
  return std::make_unique<platform_mock::MockUpdater>();
}
std::unique_ptr<DeepLink> DeepLink::create() {
  return std::make_unique<platform_mock::MockDeepLink>();
}
std::unique_ptr<SingleInstance> SingleInstance::create(SingleInstanceCallback callback) {
  return std::make_unique<platform_mock::MockSingleInstance>(std::move(callback));
}
std::unique_ptr<WindowStateService> WindowStateService::create(std::uint32_t flags, std::string filename) {
  return std::make_unique<platform_mock::MockWindowState>(flags, std::move(filename));
}
}  // namespace platform
