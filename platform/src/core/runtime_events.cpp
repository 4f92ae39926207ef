// What the runtime reports, handled by the core: page calls (the access check first), menu and tray
// events, windows going away.
#include <cstdio>

#include "app_shared.h"
#include "core_modules.h"

namespace platform::detail {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

std::string not_found(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

// Which calls the access table decides: framework modules always; the program's own commands from
// remote pages, and from local pages too once the program ships its own manifest.
bool needs_check(const AppShared& shared, const Invoke& call) {
  if (call.command.starts_with(kPluginPrefix)) return true;
  if (!call.caller.origin.local) return true;
  return shared.context.access_table.has_own_manifest;
}

void dispatch(const std::shared_ptr<AppShared>& shared, Invoke& call) {
  App app(shared);
  std::string_view name = call.command;
  if (name.starts_with(kPluginPrefix)) {
    auto rest = name.substr(kPluginPrefix.size());
    auto bar = rest.find('|');
    if (bar == std::string_view::npos) {
      call.responder.reject(not_found(name));
      return;
    }
    auto module = rest.substr(0, bar);
    auto operation = rest.substr(bar + 1);
    if (is_core_module(module)) {
      handle_core_command(shared, module, operation, call);
      return;
    }
    if (auto* service = shared->find_service_by_name(module); service && service->handle_command(app, call))
      return;
    call.responder.reject(not_found(name));
    return;
  }
  if (shared->dispatcher && shared->dispatcher(app, call)) return;
  call.responder.reject(not_found(name));
}

class CoreEvents final : public RuntimeEvents {
 public:
  explicit CoreEvents(std::weak_ptr<AppShared> shared) : shared_(std::move(shared)) {}

  void on_invoke(Invoke invoke) override {
    auto shared = shared_.lock();
    if (!shared) return;
    guarded("a page command", [&] {
      if (needs_check(*shared, invoke)) {
        bool admitted;
        {
          std::lock_guard lock(shared->access_mutex);
          admitted = shared->context.access_table
                         .check(invoke.command, invoke.caller.window_label, invoke.caller.webview_label,
                                invoke.caller.origin)
                         .has_value();
        }
        if (!admitted) {
          invoke.responder.reject(refusal_text(invoke.command));
          return;
        }
      }
      dispatch(shared, invoke);
    });
  }

  void on_menu_item_activated(const std::string& id) override {
    auto shared = shared_.lock();
    if (!shared) return;
    guarded("a menu listener", [&] {
      App app(shared);
      MenuEvent event{id};
      for (const auto& listener : shared->menu_listeners) listener(app, event);
    });
  }

  void on_tray_event(const TrayIconEvent& event) override {
    auto shared = shared_.lock();
    if (!shared) return;
    guarded("a tray icon listener", [&] {
      auto it = shared->tray_listeners.find(event.id);
      if (it == shared->tray_listeners.end() || !it->second) return;
      auto listener = it->second;  // the listener may replace itself
      listener(App(shared), event);
    });
  }

  void on_window_closing(const std::string& label) override {
    auto shared = shared_.lock();
    if (!shared) return;
    App app(shared);
    for (auto& entry : shared->services) entry.second->on_window_closing(app, Window(app, label));
  }

  void on_window_destroyed(const std::string& label) override { drop_page_listeners(label); }

  void on_document_changed(const std::string& label) override { drop_page_listeners(label); }

 private:
  // A handler that throws is a bug of the program: stop as with any fatal error rather than let the
  // exception unwind through the runtime's C callbacks.
  template <class F>
  static void guarded(const char* what, F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      fatal(std::string("uncaught exception in ") + what + ": " + e.what());
    }
  }

  void drop_page_listeners(const std::string& label) {
    auto shared = shared_.lock();
    if (!shared) return;
    std::lock_guard lock(shared->listeners_mutex);
    std::erase_if(shared->page_listeners,
                  [&](const auto& entry) { return entry.second.window_label == label; });
  }

  std::weak_ptr<AppShared> shared_;
};

}  // namespace

std::unique_ptr<RuntimeEvents> make_runtime_events(std::shared_ptr<AppShared> shared) {
  return std::make_unique<CoreEvents>(shared);
}

}  // namespace platform::detail
