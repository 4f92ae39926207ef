// The application: its builder and its handle.
//
//   platform::Builder builder;
//   builder.add_service(platform::SingleInstance::create(callback));   // ... in order
//   builder.set_dispatcher(dispatch_command);
//   builder.on_menu_event(menu_event_callback);
//   builder.setup(setup);
//   auto app = builder.build(std::move(context));  // initializes the services in order
//   app->run();                                     // never returns
//
// The runtime (GTK or the test mock) is chosen when the program is linked. Tests link
// platform_runtime_mock and drive the same code through platform_mock::start() and the MockRuntime
// (platform/src/runtime/mock/include/platform_mock/mock.h) instead of run().
//
// Threads: the thread that calls build() is the main thread. Hooks, the setup hook, page commands,
// menu and tray listeners, the single-instance callback and window hooks all run there. An App, a
// Window, a TrayIcon and menu items may be used from any thread: their calls are carried out on the
// main thread (posted when made elsewhere).
//
// Page commands, in order: the access check (a refused call is rejected with refusal_text(command)
// and nothing else runs); then "plugin:<module>|<op>" goes to the framework's own module
// (window, event, menu, app, path, tray, webview, image, resources) or to the service whose name()
// is <module> (Service::handle_command); any other name goes to the program's dispatcher. A call
// nobody takes is rejected with "Command {name} not found".
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/async.h"
#include "platform/command.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/json.h"
#include "platform/menu.h"
#include "platform/window.h"

namespace platform {

class App;
struct AppShared;

// A framework service (single instance, window state, ...). Initialized during the build, in the
// order of registration; the first failure stops the build with its error.
class Service {
 public:
  virtual ~Service() = default;
  virtual std::string name() const = 0;
  virtual Status initialize(App& app) = 0;
  // Page commands "plugin:<module>|<command>" where <module> == name() (after the access check).
  // Return true when the call was taken (and answered, now or later through its responder).
  virtual bool handle_command(const App&, Invoke&) { return false; }
  // A window was created (the window-state service restores its saved state here).
  virtual void on_window_created(const App&, const Window&) {}
  // A window is about to be destroyed and its geometry can still be read (the window-state service
  // keeps the last state of a window closed before the loop's end).
  virtual void on_window_closing(const App&, const Window&) {}
  // The loop's regular end (exit request or last window closed), before the process exits.
  virtual void on_exit(const App&) {}
  // The framework's clean-up before exit, restart and fatal errors (e.g. release locks, sockets).
  virtual void cleanup() {}
};

using MenuListener = std::function<void(const App&, const MenuEvent&)>;
using SetupHook = std::function<Status(App&)>;
using EventListener = std::function<void(const Json& payload)>;
using ListenerId = std::uint64_t;

// The base folders a page may ask for ("plugin:path|resolve_directory"), numbered as pages send them.
enum class BaseDirectory {
  Audio = 1, Cache, Config, Data, LocalData, Document, Download, Picture, Public, Video, Resource, Temp,
  AppConfig, AppData, AppLocalData, AppCache, AppLog, Desktop, Executable, Font, Home, Runtime, Template
};

// Resolves per-user folders.
class PathResolver {
 public:
  explicit PathResolver(std::shared_ptr<AppShared> app) : app_(std::move(app)) {}
  // $XDG_CONFIG_HOME (else ~/.config) joined with the context's identifier.
  Result<std::filesystem::path> app_config_dir() const;
  // The XDG Downloads folder; an error when it cannot be resolved.
  Result<std::filesystem::path> download_dir() const;
  std::filesystem::path temp_dir() const;
  // Any base folder; an error that says why when it cannot be resolved.
  Result<std::filesystem::path> base_dir(BaseDirectory directory) const;

 private:
  std::shared_ptr<AppShared> app_;
};

// The application handle: cheap to copy, usable from any thread.
class App {
 public:
  explicit App(std::shared_ptr<AppShared> shared) : shared_(std::move(shared)) {}

  const AppContext& context() const;
  const ProductInfo& package_info() const;

  // None when no such window / tray icon exists. From other threads the handle is returned without
  // the check; its operations then fail on the main thread, where nobody sees the result.
  std::optional<Window> get_window(std::string_view label) const;
  std::optional<TrayIcon> tray_by_id(std::string_view id) const;

  // Managed state: one record per type. Registering twice returns false and keeps the first.
  template <class T>
  bool manage(std::shared_ptr<T> value) const {
    return manage_any(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(value)));
  }
  template <class T>
  std::shared_ptr<T> try_state() const {
    return std::static_pointer_cast<T>(find_state(std::type_index(typeid(T))));
  }
  // A record that is not registered is fatal ("state not managed for type ..."): exit 101 on the
  // main thread, the end of the task inside an async task.
  template <class T>
  T& state() const {
    auto p = try_state<T>();
    if (!p) state_missing(typeid(T).name());
    return *p;
  }

  // Services by type (registered with the builder). Missing: nullptr.
  template <class S>
  S* service() const {
    return dynamic_cast<S*>(find_service(std::type_index(typeid(S))));
  }

  // Page events to every target: every page listener registered through the page API and every
  // application listener added with listen(). Any thread (posted when not on the main thread).
  Status emit(std::string_view event, const Json& payload) const;
  ListenerId listen(std::string event, EventListener listener) const;
  void unlisten(ListenerId id) const;

  // Ends the loop with `code` (the exit event runs first: each service's on_exit, e.g. the
  // window-state save; then each service's cleanup). Any thread. Closing the last window ends the
  // loop the same way with code 0.
  Status exit(int code) const;
  // The framework's clean-up (each service's cleanup), then the executable started again with the same
  // arguments, then exit 0; no exit event. When starting fails, "failed to restart app: " + error
  // goes to standard error and the process still exits 0.
  [[noreturn]] void restart() const;

  // Runs `work` on the main thread (at once when already there; else posted to the loop).
  void run_on_main_thread(std::function<void()> work) const;
  bool on_main_thread() const;

  PathResolver path() const { return PathResolver(shared_); }
  AsyncRuntime& async() const;
  const std::vector<std::string>& args() const;  // the process's argument list, argv[0] first

  const std::shared_ptr<AppShared>& shared() const { return shared_; }

 private:
  bool manage_any(std::type_index type, std::shared_ptr<void> value) const;
  std::shared_ptr<void> find_state(std::type_index type) const;
  Service* find_service(std::type_index type) const;
  [[noreturn]] void state_missing(const char* type_name) const;
  std::shared_ptr<AppShared> shared_;
};

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;

  template <class S>
  Builder& add_service(std::unique_ptr<S> service) {
    return add_service_any(std::type_index(typeid(S)), std::move(service));
  }
  Builder& set_dispatcher(CommandDispatcher dispatcher);
  // Application-wide: every activated menu item (tray menu or a menu a page built) reaches each
  // listener exactly once, in registration order.
  Builder& on_menu_event(MenuListener listener);
  // Runs once, on the loop's ready event, before any other event.
  Builder& setup(SetupHook hook);

  // Creates the runtime and the loop on this thread and initializes the services in the order they
  // were added. The first service whose initialize() fails stops the build with that error as it
  // is; the services after it are not initialized. `args` is the process's argument list (argv[0]
  // first).
  Result<App> build(AppContext context, std::vector<std::string> args);

 private:
  Builder& add_service_any(std::type_index type, std::unique_ptr<Service> service);
  struct Registrations;
  std::unique_ptr<Registrations> reg_;
};

// Runs the loop: the ready event first (the setup hook runs once; its failure prints
// "error while running setup hook: " + error and exits 101), then every other event until the
// program ends; exits the process with the loop's code. Never returns.
[[noreturn]] void run(App app);

}  // namespace platform
