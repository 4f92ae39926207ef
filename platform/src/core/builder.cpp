// The builder: registrations, then the runtime and the services, initialized in order.
#include <mutex>

#include "app_shared.h"
#include "task_scope.h"

namespace platform {

struct Builder::Registrations {
  std::vector<std::pair<std::type_index, std::unique_ptr<Service>>> services;
  CommandDispatcher dispatcher;
  std::vector<MenuListener> menu_listeners;
  SetupHook setup;
};

namespace {
// The app whose services a fatal error cleans up (the last one built in this process).
std::mutex g_current_mutex;
std::weak_ptr<AppShared> g_current;

void cleanup_current() {
  std::shared_ptr<AppShared> shared;
  {
    std::lock_guard lock(g_current_mutex);
    shared = g_current.lock();
  }
  if (!shared) return;
  for (auto& entry : shared->services) entry.second->cleanup();
}
}  // namespace

Builder::Builder() : reg_(std::make_unique<Registrations>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;

Builder& Builder::add_service_any(std::type_index type, std::unique_ptr<Service> service) {
  reg_->services.emplace_back(type, std::move(service));
  return *this;
}
Builder& Builder::set_dispatcher(CommandDispatcher dispatcher) {
  reg_->dispatcher = std::move(dispatcher);
  return *this;
}
Builder& Builder::on_menu_event(MenuListener listener) {
  reg_->menu_listeners.push_back(std::move(listener));
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  reg_->setup = std::move(hook);
  return *this;
}

Result<App> Builder::build(AppContext context, std::vector<std::string> args) {
  auto shared = std::make_shared<AppShared>(std::move(context));
  shared->args = std::move(args);
  shared->backend = detail::create_runtime_backend();
  if (!shared->backend) return fail("no runtime available");
  if (auto started = shared->backend->started(); !started) return std::unexpected(started.error());
  shared->backend->attach(shared);
  shared->dispatcher = std::move(reg_->dispatcher);
  shared->menu_listeners = std::move(reg_->menu_listeners);
  shared->setup = std::move(reg_->setup);
  {
    std::lock_guard lock(g_current_mutex);
    g_current = shared;
  }
  detail::set_fatal_cleanup(&cleanup_current);

  App app(shared);
  // A service can see the ones before it (already initialized) but not those after it.
  for (auto& entry : reg_->services) {
    shared->services.push_back(std::move(entry));
    auto& service = *shared->services.back().second;
    if (auto s = service.initialize(app); !s) return std::unexpected(s.error());
  }
  reg_->services.clear();
  return app;
}

}  // namespace platform
