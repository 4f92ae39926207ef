// The shared record behind every App handle. Private to platform/ (services may read it): the
// registrations, the context, the runtime backend, managed state, services and listeners.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "platform/app.h"
#include "runtime_backend.h"

namespace platform {

// How the process ends. The default ends it for real; the mock runtime records instead.
struct ProcessEnd {
  enum class Kind { Regular, Restart, SetupFailure };
  Kind kind = Kind::Regular;
  int code = 0;
  std::string message;  // written to standard error before ending (setup failure)
};

// A listener that a page registered through the page API ("plugin:event|listen").
struct PageListener {
  std::string event;
  std::string window_label;
  std::uint64_t handler = 0;  // the page's own callback id
};

// A tray icon that a page holds through a resource id ("plugin:tray|new", "get_by_id").
struct PageTray {
  std::string id;
};

// What a page holds by resource id: menus and their items, images, tray icons.
using PageResource = std::variant<Menu, MenuEntry, Image, PageTray>;

struct AppShared {
  explicit AppShared(AppContext c) : context(std::move(c)) {}
  AppContext context;
  std::vector<std::string> args;
  std::unique_ptr<detail::RuntimeBackend> backend;

  // Registrations (fixed once built).
  std::vector<std::pair<std::type_index, std::unique_ptr<Service>>> services;
  CommandDispatcher dispatcher;
  std::vector<MenuListener> menu_listeners;
  SetupHook setup;
  std::atomic<bool> ready{false};  // the ready event has run

  // Managed state: one record per type.
  std::mutex state_mutex;
  std::map<std::type_index, std::shared_ptr<void>> states;

  // Event listeners: the program's own (listen()) and the pages' (plugin:event|listen).
  std::mutex listeners_mutex;
  std::uint64_t next_listener_id = 1;
  std::map<std::uint64_t, std::pair<std::string, EventListener>> app_listeners;
  std::map<std::uint64_t, PageListener> page_listeners;

  // Tray icon listeners by tray id (main thread only).
  std::map<std::string, TrayIconListener> tray_listeners;
  // The tooltips last set, by tray id (any thread).
  std::mutex tray_mutex;
  std::map<std::string, std::optional<std::string>> tray_tooltips;

  // Menus, items, images and tray icons that pages hold through the page API, by resource id (main
  // thread only).
  std::uint64_t next_resource_id = 1;
  std::map<std::uint64_t, PageResource> page_resources;

  // The access table is read under its own lock for each call.
  std::mutex access_mutex;

  // Replaced by the mock runtime to record the end instead of ending the process. Must not return
  // for ProcessEnd::Kind::Restart.
  std::function<void(const ProcessEnd&)> end_process;

  Service* find_service(std::type_index type) const {
    for (const auto& [t, s] : services)
      if (t == type) return s.get();
    return nullptr;
  }
  Service* find_service_by_name(std::string_view name) const {
    for (const auto& entry : services)
      if (entry.second->name() == name) return entry.second.get();
    return nullptr;
  }
};

namespace detail {

// The loop's ready event: the setup hook once. On failure the setup-failure message, then exit 101.
void run_ready(const std::shared_ptr<AppShared>& shared);
// The loop's regular end with `code`: the exit event (each service's on_exit), then the process end.
void end_regular(const std::shared_ptr<AppShared>& shared, int code);
// The core's handler of everything the runtime reports.
std::unique_ptr<RuntimeEvents> make_runtime_events(std::shared_ptr<AppShared> shared);
// Ends the process with `code` after flushing standard streams (no static destructors).
[[noreturn]] void exit_now(int code);
// The setup-failure message for `error`.
std::string setup_failure_message(const Error& error);

}  // namespace detail
}  // namespace platform
