// The framework's own page modules (see core_modules.h).
#include "core_modules.h"

#include <array>

#include "app_shared.h"
#include "page_module.h"

namespace platform::detail {
namespace {

// ---- event

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

void handle_event(const std::shared_ptr<AppShared>& shared, std::string_view op, Invoke& call) {
  const Json& args = args_of(call);
  auto event = text_arg(args, "event");
  if (op == "unlisten") {
    // The page names its listener by its own handler id; a page can only drop its window's listeners.
    auto id = id_arg(args, "eventId");
    if (!id) return call.responder.reject("plugin:event|unlisten needs the listener's `eventId`");
    std::lock_guard lock(shared->listeners_mutex);
    std::erase_if(shared->page_listeners, [&](const auto& entry) {
      const auto& l = entry.second;
      return l.window_label == call.caller.window_label && l.handler == *id && (!event || l.event == *event);
    });
    return call.responder.resolve(nullptr);
  }
  if (op != "listen" && op != "emit" && op != "emit_to")
    return call.responder.reject(unsupported("event", op));
  if (!event || !valid_event_name(*event))
    return call.responder.reject("invalid event name: only alphanumerics, '-', '/', ':' and '_' are allowed");
  if (op == "listen") {
    std::lock_guard lock(shared->listeners_mutex);
    auto id = shared->next_listener_id++;
    shared->page_listeners.emplace(
        id, PageListener{*event, call.caller.window_label, id_arg(args, "handler").value_or(0)});
    return call.responder.resolve(id);
  }
  Json payload = args.contains("payload") ? args["payload"] : Json(nullptr);
  if (op == "emit") return answer(call, App(shared).emit(*event, payload));
  // emit_to: only the target window's page listeners.
  std::string target;
  if (auto it = args.find("target"); it != args.end()) {
    if (it->is_string())
      target = it->get<std::string>();
    else if (it->is_object())
      target = text_arg(*it, "label").value_or("");
  }
  if (target.empty()) return call.responder.reject("plugin:event|emit_to needs a `target` window label");
  bool listening = false;
  {
    std::lock_guard lock(shared->listeners_mutex);
    for (const auto& [id, l] : shared->page_listeners)
      if (l.event == *event && l.window_label == target) listening = true;
  }
  if (listening && shared->backend->has_window(target))
    return answer(call, shared->backend->eval(target, event_delivery_script(*event, payload)));
  call.responder.resolve(nullptr);
}

}  // namespace

bool is_core_module(std::string_view module) {
  static constexpr std::array<std::string_view, 9> kModules = {
      "window", "event", "menu", "app", "path", "tray", "webview", "image", "resources"};
  for (auto m : kModules)
    if (m == module) return true;
  return false;
}

void handle_core_command(const std::shared_ptr<AppShared>& shared, std::string_view module,
                         std::string_view operation, Invoke& call) {
  if (module == "window") return handle_window_module(shared, operation, call);
  if (module == "event") return handle_event(shared, operation, call);
  if (module == "menu") return handle_menu_module(shared, operation, call);
  if (module == "tray") return handle_tray_module(shared, operation, call);
  if (module == "webview") return handle_webview_module(shared, operation, call);
  if (module == "image") return handle_image_module(shared, operation, call);
  if (module == "app") return handle_app_module(shared, operation, call);
  if (module == "path") return handle_path_module(shared, operation, call);
  if (module == "resources" && operation == "close") {
    if (auto rid = id_arg(args_of(call), "rid")) shared->page_resources.erase(*rid);
    return call.responder.resolve(nullptr);
  }
  call.responder.reject(unsupported(module, operation));
}

}  // namespace platform::detail
