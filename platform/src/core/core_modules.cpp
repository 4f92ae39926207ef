// The framework's own page modules (see core_modules.h).
#include "core_modules.h"

#include <array>
#include <filesystem>

#include "app_shared.h"
#include "menu_node.h"

namespace platform::detail {
namespace {

const Json& empty_object() {
  static const Json kEmpty = Json::object();
  return kEmpty;
}

// Arguments that are not a JSON object count as an object without keys.
const Json& args_of(const Invoke& call) {
  if (const auto* j = std::get_if<Json>(&call.args); j && j->is_object()) return *j;
  return empty_object();
}

std::optional<std::string> text_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::uint64_t> id_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number_integer()) return std::nullopt;
  if (!it->is_number_unsigned() && it->get<std::int64_t>() < 0) return std::nullopt;
  return it->get<std::uint64_t>();
}

std::optional<bool> bool_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::string unsupported(std::string_view module, std::string_view operation) {
  return "plugin:" + std::string(module) + "|" + std::string(operation) +
         " is not supported by this desktop framework";
}

void answer(Invoke& call, const Status& status) {
  if (status)
    call.responder.resolve(nullptr);
  else
    call.responder.reject(status.error().message);
}

template <class T>
void answer(Invoke& call, const Result<T>& result) {
  if (result)
    call.responder.resolve(Json(*result));
  else
    call.responder.reject(result.error().message);
}

// ---- window

void handle_window(AppShared& shared, std::string_view op, Invoke& call) {
  const Json& args = args_of(call);
  std::string label = text_arg(args, "label").value_or(call.caller.window_label);
  auto& backend = *shared.backend;
  auto geometry = [&]() { return backend.geometry(label); };
  auto flag = [&](bool WindowGeometry::*member) {
    auto g = geometry();
    if (!g) return call.responder.reject(g.error().message);
    call.responder.resolve((*g).*member);
  };
  if (op == "minimize") return answer(call, backend.minimize(label));
  if (op == "toggle_maximize" || op == "internal_toggle_maximize")
    return answer(call, backend.toggle_maximize(label));
  if (op == "close") return answer(call, backend.close(label));
  if (op == "start_dragging") return answer(call, backend.start_dragging(label));
  if (op == "inner_size") {
    auto g = geometry();
    if (!g) return call.responder.reject(g.error().message);
    return call.responder.resolve(Json{{"width", g->width}, {"height", g->height}});
  }
  if (op == "is_maximized") return flag(&WindowGeometry::maximized);
  if (op == "is_minimized") return flag(&WindowGeometry::minimized);
  if (op == "is_visible") return flag(&WindowGeometry::visible);
  if (op == "is_decorated") return flag(&WindowGeometry::decorated);
  if (op == "is_fullscreen") return flag(&WindowGeometry::fullscreen);
  if (op == "title") return answer(call, backend.title(label));
  if (op == "get_all_windows") {
    // Only the labels the program asked about are known here; the caller's own window is enough
    // for the page API, which works on its current window.
    Json labels = Json::array();
    if (backend.has_window(call.caller.window_label)) labels.push_back(call.caller.window_label);
    return call.responder.resolve(labels);
  }
  if (op == "scale_factor") {
    if (!backend.has_window(label)) return call.responder.reject("no window with the label `" + label + "`");
    return call.responder.resolve(1.0);
  }
  if (op == "is_resizable" || op == "is_closable" || op == "is_minimizable" || op == "is_maximizable" ||
      op == "is_enabled" || op == "is_always_on_top" || op == "is_focused" || op == "theme") {
    if (!backend.has_window(label)) return call.responder.reject("no window with the label `" + label + "`");
    if (op == "theme") return call.responder.resolve(nullptr);
    bool value = !(op == "is_always_on_top" || op == "is_focused");
    return call.responder.resolve(value);
  }
  call.responder.reject(unsupported("window", op));
}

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

// ---- menu

std::string kind_of(const MenuEntry& entry) {
  if (std::holds_alternative<CheckMenuItem>(entry)) return "CheckMenuItem";
  if (std::holds_alternative<Separator>(entry)) return "PredefinedMenuItem";
  return "MenuItem";
}

const MenuItem& item_of(const MenuEntry& entry) {
  return std::visit([](const auto& i) -> const MenuItem& { return i; }, entry);
}

class PageMenus {
 public:
  PageMenus(const std::shared_ptr<AppShared>& shared, Invoke& call) : shared_(shared), call_(call) {}

  std::uint64_t add(std::variant<Menu, MenuEntry> resource) {
    auto rid = shared_->next_resource_id++;
    shared_->page_resources.emplace(rid, std::move(resource));
    return rid;
  }

  Menu* menu(std::uint64_t rid) {
    auto it = shared_->page_resources.find(rid);
    return it == shared_->page_resources.end() ? nullptr : std::get_if<Menu>(&it->second);
  }
  MenuEntry* entry(std::uint64_t rid) {
    auto it = shared_->page_resources.find(rid);
    return it == shared_->page_resources.end() ? nullptr : std::get_if<MenuEntry>(&it->second);
  }

  // An item from its options object: {kind?, id?, text?, enabled?, checked?, item?}.
  Result<MenuEntry> make_entry(const Json& options, std::string kind) {
    App app(shared_);
    if (kind.empty())
      kind = text_arg(options, "kind").value_or(options.contains("checked") ? "CheckMenuItem" : "MenuItem");
    auto id = text_arg(options, "id").value_or("");
    if (id.empty()) id = "__page-item-" + std::to_string(shared_->next_resource_id);
    auto text = text_arg(options, "text").value_or("");
    bool enabled = bool_arg(options, "enabled").value_or(true);
    if (kind == "MenuItem") {
      auto item = make_menu_item(app, id, text, enabled);
      if (!item) return std::unexpected(item.error());
      return MenuEntry(*item);
    }
    if (kind == "CheckMenuItem") {
      auto item = make_check_menu_item(app, id, text, enabled, bool_arg(options, "checked").value_or(false));
      if (!item) return std::unexpected(item.error());
      return MenuEntry(*item);
    }
    if (kind == "PredefinedMenuItem" || kind == "Separator") {
      auto what = options.contains("item") && options["item"].is_string() ? options["item"].get<std::string>()
                                                                          : std::string("Separator");
      if (what != "Separator") return fail("predefined menu item `" + what + "` is not supported");
      auto sep = make_separator(app);
      if (!sep) return std::unexpected(sep.error());
      return MenuEntry(*sep);
    }
    return fail("menu item kind `" + kind + "` is not supported");
  }

  // Items given as [rid, kind] references to existing items, or as options objects.
  Result<std::vector<MenuEntry>> entries(const Json& items) {
    std::vector<MenuEntry> out;
    if (!items.is_array()) return out;
    for (const auto& item : items) {
      if (item.is_array() && !item.empty() && item[0].is_number_unsigned()) {
        auto* e = entry(item[0].get<std::uint64_t>());
        if (!e) return fail("menu item resource " + item[0].dump() + " not found");
        out.push_back(*e);
      } else if (item.is_object()) {
        auto e = make_entry(item, "");
        if (!e) return std::unexpected(e.error());
        add(*e);
        out.push_back(*e);
      } else {
        return fail("invalid menu item reference " + item.dump());
      }
    }
    return out;
  }

  void handle(std::string_view op) {
    const Json& args = args_of(call_);
    if (op == "new") return create(args);
    auto rid = id_arg(args, "rid");
    if (!rid) return call_.responder.reject("plugin:menu|" + std::string(op) + " needs a resource id `rid`");
    if (op == "append" || op == "prepend" || op == "insert") return add_items(op, *rid, args);
    if (op == "remove" || op == "remove_at") return remove(op, *rid, args);
    if (op == "items") return list(*rid);
    if (op == "popup") return popup(*rid, args);
    auto* e = entry(*rid);
    if (!e) return call_.responder.reject("menu item resource " + std::to_string(*rid) + " not found");
    const MenuItem& item = item_of(*e);
    if (op == "text") return answer(call_, item.text());
    if (op == "set_text") return answer(call_, item.set_text(text_arg(args, "text").value_or("")));
    if (op == "is_enabled") return answer(call_, item.is_enabled());
    if (op == "set_enabled") return answer(call_, item.set_enabled(bool_arg(args, "enabled").value_or(true)));
    if (const auto* check = std::get_if<CheckMenuItem>(e)) {
      if (op == "is_checked") return answer(call_, check->is_checked());
      if (op == "set_checked")
        return answer(call_, check->set_checked(bool_arg(args, "checked").value_or(false)));
    }
    call_.responder.reject(unsupported("menu", op));
  }

 private:
  void create(const Json& args) {
    auto kind = text_arg(args, "kind").value_or("");
    const Json& options =
        args.contains("options") && args["options"].is_object() ? args["options"] : empty_object();
    if (kind == "Menu") {
      auto items = entries(options.contains("items") ? options["items"] : Json::array());
      if (!items) return call_.responder.reject(items.error().message);
      auto menu = make_menu(App(shared_), std::move(*items));
      if (!menu) return call_.responder.reject(menu.error().message);
      auto id = menu->node()->id;
      auto rid = add(*menu);
      return call_.responder.resolve(Json::array({rid, id}));
    }
    auto e = make_entry(options, kind);
    if (!e) return call_.responder.reject(e.error().message);
    auto id = item_of(*e).id();
    auto rid = add(*e);
    call_.responder.resolve(Json::array({rid, id}));
  }

  void add_items(std::string_view op, std::uint64_t rid, const Json& args) {
    auto* m = menu(rid);
    if (!m) return call_.responder.reject("menu resource " + std::to_string(rid) + " not found");
    auto items = entries(args.contains("items") ? args["items"] : Json::array());
    if (!items) return call_.responder.reject(items.error().message);
    auto& list = m->node()->entries;
    std::size_t at = op == "append" ? list.size() : 0;
    if (op == "insert") {
      auto pos = id_arg(args, "position");
      if (!pos || *pos > list.size()) return call_.responder.reject("menu position out of range");
      at = *pos;
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), items->begin(), items->end());
    call_.responder.resolve(nullptr);
  }

  void remove(std::string_view op, std::uint64_t rid, const Json& args) {
    auto* m = menu(rid);
    if (!m) return call_.responder.reject("menu resource " + std::to_string(rid) + " not found");
    auto& list = m->node()->entries;
    if (op == "remove_at") {
      auto pos = id_arg(args, "position");
      if (!pos || *pos >= list.size()) return call_.responder.resolve(nullptr);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(*pos));
      return call_.responder.resolve(nullptr);
    }
    const Json& ref = args.contains("item") ? args["item"] : Json();
    if (!ref.is_array() || ref.empty() || !ref[0].is_number_unsigned())
      return call_.responder.reject("plugin:menu|remove needs the item as [rid, kind]");
    auto* e = entry(ref[0].get<std::uint64_t>());
    if (!e) return call_.responder.reject("menu item resource " + ref[0].dump() + " not found");
    auto node = item_of(*e).node();
    std::erase_if(list, [&](const MenuEntry& x) { return item_of(x).node() == node; });
    call_.responder.resolve(nullptr);
  }

  void list(std::uint64_t rid) {
    auto* m = menu(rid);
    if (!m) return call_.responder.reject("menu resource " + std::to_string(rid) + " not found");
    Json out = Json::array();
    for (const auto& e : m->node()->entries) {
      std::optional<std::uint64_t> found;
      for (const auto& [r, res] : shared_->page_resources)
        if (const auto* x = std::get_if<MenuEntry>(&res); x && item_of(*x).node() == item_of(e).node())
          found = r;
      auto r = found ? *found : add(e);
      out.push_back(Json::array({r, kind_of(e), item_of(e).id()}));
    }
    call_.responder.resolve(out);
  }

  void popup(std::uint64_t rid, const Json& args) {
    auto* m = menu(rid);
    if (!m) return call_.responder.reject("menu resource " + std::to_string(rid) + " not found");
    auto label = call_.caller.window_label;
    if (auto it = args.find("window"); it != args.end()) {
      if (it->is_string())
        label = it->get<std::string>();
      else if (it->is_object())
        label = text_arg(*it, "label").value_or(label);
    }
    answer(call_, shared_->backend->popup_menu(label, *m));
  }

  std::shared_ptr<AppShared> shared_;
  Invoke& call_;
};

// ---- app

void handle_app(AppShared& shared, std::string_view op, Invoke& call) {
  const auto& config = shared.context.config;
  if (op == "name") return call.responder.resolve(config.product_name);
  if (op == "version") return call.responder.resolve(shared.context.product_info.version.to_string());
  if (op == "identifier") return call.responder.resolve(config.identifier);
  if (op == "supports_multiple_windows") return call.responder.resolve(true);
  if (op == "bundle_type") return call.responder.resolve(nullptr);
  // The desktop framework's own version (it ships with the program, so it shares its release number).
  if (op == "framework_version") return call.responder.resolve("0.1.0");
  if (op == "register_listener" || op == "remove_listener") return call.responder.resolve(nullptr);
  call.responder.reject(unsupported("app", op));
}

// ---- path (pure text operations on POSIX paths)

std::string normalize(const std::string& p) {
  if (p.empty()) return ".";
  auto n = std::filesystem::path(p).lexically_normal().string();
  if (n.size() > 1 && n.back() == '/') n.pop_back();
  return n.empty() ? "." : n;
}

std::string basename_of(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p == "/") return "";
  auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

void handle_path(std::string_view op, Invoke& call) {
  const Json& args = args_of(call);
  auto path_list = [&]() -> std::optional<std::vector<std::string>> {
    auto it = args.find("paths");
    if (it == args.end() || !it->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& p : *it) {
      if (!p.is_string()) return std::nullopt;
      out.push_back(p.get<std::string>());
    }
    return out;
  };
  if (op == "join" || op == "resolve") {
    auto paths = path_list();
    if (!paths)
      return call.responder.reject("plugin:path|" + std::string(op) + " needs `paths`, a list of texts");
    std::filesystem::path joined;
    for (const auto& p : *paths) joined /= p;  // an absolute part starts over, as resolve wants
    if (op == "resolve" && !joined.is_absolute()) {
      std::error_code ec;
      joined = std::filesystem::current_path(ec) / joined;
    }
    return call.responder.resolve(normalize(joined.string()));
  }
  auto path = text_arg(args, "path");
  if (!path) return call.responder.reject("plugin:path|" + std::string(op) + " needs `path`, a text");
  if (op == "normalize") return call.responder.resolve(normalize(*path));
  if (op == "is_absolute") return call.responder.resolve(!path->empty() && path->front() == '/');
  if (op == "basename") {
    auto base = basename_of(*path);
    if (auto ext = text_arg(args, "ext");
        ext && !ext->empty() && base.size() > ext->size() && base.ends_with(*ext))
      base.resize(base.size() - ext->size());
    return call.responder.resolve(base);
  }
  if (op == "extname") {
    auto base = basename_of(*path);
    auto dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0) return call.responder.reject("the path has no extension");
    return call.responder.resolve(base.substr(dot + 1));
  }
  if (op == "dirname") {
    std::string p = *path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return call.responder.resolve(".");
    if (slash == 0) return call.responder.resolve("/");
    return call.responder.resolve(p.substr(0, slash));
  }
  call.responder.reject(unsupported("path", op));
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
  if (module == "window") return handle_window(*shared, operation, call);
  if (module == "event") return handle_event(shared, operation, call);
  if (module == "menu") return PageMenus(shared, call).handle(operation);
  if (module == "app") return handle_app(*shared, operation, call);
  if (module == "path") return handle_path(operation, call);
  if (module == "resources" && operation == "close") {
    if (auto rid = id_arg(args_of(call), "rid")) shared->page_resources.erase(*rid);
    return call.responder.resolve(nullptr);
  }
  call.responder.reject(unsupported(module, operation));
}

}  // namespace platform::detail
