// The page's menu module ("plugin:menu|…"): menus and items that a page builds and holds by resource
// id (rid), popped up over a window or set as a tray icon's menu.
//   new {kind: "Menu"|"MenuItem"|"CheckMenuItem"|"PredefinedMenuItem", options: {id?, text?, enabled?,
//        checked?, accelerator?, item?: "Separator", items?: [[rid, kind] | options-with-kind]}} -> [rid, id]
//   append/prepend {rid, items}; insert {rid, items, position}; remove {rid, item: [rid, kind]};
//   remove_at {rid, position}; items {rid} -> [[rid, kind, id], …]; get {rid, id} -> [rid, kind] | null;
//   popup {rid, window?}; text/set_text {rid, text?}; is_enabled/set_enabled {rid, enabled?};
//   is_checked/set_checked {rid, checked?}; set_accelerator {rid, accelerator: text | null}
// Activating an item reaches the application's menu listeners like a tray menu item.
#include <array>

#include "menu_node.h"
#include "page_module.h"

namespace platform::detail {
namespace {

std::string kind_of(const MenuEntry& entry) {
  if (std::holds_alternative<CheckMenuItem>(entry)) return "CheckMenuItem";
  if (std::holds_alternative<Separator>(entry)) return "PredefinedMenuItem";
  return "MenuItem";
}

const MenuItem& item_of(const MenuEntry& entry) {
  return std::visit([](const auto& i) -> const MenuItem& { return i; }, entry);
}

// The rid of an item the page already holds, or a new one for it.
std::uint64_t rid_of(AppShared& shared, const MenuEntry& e) {
  for (const auto& [r, res] : shared.page_resources)
    if (const auto* x = std::get_if<MenuEntry>(&res); x && item_of(*x).node() == item_of(e).node()) return r;
  return add_page_resource(shared, e);
}

// An item from its options object: {kind?, id?, text?, enabled?, checked?, accelerator?, item?}.
Result<MenuEntry> make_entry(const std::shared_ptr<AppShared>& shared, const Json& options,
                             std::string kind) {
  App app(shared);
  if (kind.empty())
    kind = text_arg(options, "kind").value_or(options.contains("checked") ? "CheckMenuItem" : "MenuItem");
  auto id = text_arg(options, "id").value_or("");
  if (id.empty()) id = "__page-item-" + std::to_string(shared->next_resource_id);
  auto text = text_arg(options, "text").value_or("");
  bool enabled = bool_arg(options, "enabled").value_or(true);
  auto accelerator = text_arg(options, "accelerator");
  if (kind == "MenuItem") {
    auto item = make_menu_item(app, id, text, enabled, accelerator);
    if (!item) return std::unexpected(item.error());
    return MenuEntry(*item);
  }
  if (kind == "CheckMenuItem") {
    auto item = make_check_menu_item(app, id, text, enabled, bool_arg(options, "checked").value_or(false),
                                     accelerator);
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

// Items given as [rid, kind] references to items the page holds, or as options objects.
Result<std::vector<MenuEntry>> entries(const std::shared_ptr<AppShared>& shared, const Json& items) {
  std::vector<MenuEntry> out;
  if (!items.is_array()) return out;
  for (const auto& item : items) {
    if (item.is_array() && !item.empty() && as_id(item[0])) {
      auto* e = page_resource<MenuEntry>(*shared, *as_id(item[0]));
      if (!e) return fail("menu item resource " + item[0].dump() + " not found");
      out.push_back(*e);
    } else if (item.is_object()) {
      auto e = make_entry(shared, item, "");
      if (!e) return std::unexpected(e.error());
      add_page_resource(*shared, *e);
      out.push_back(*e);
    } else {
      return fail("invalid menu item reference " + item.dump());
    }
  }
  return out;
}

void create(const ModuleCall& c) {
  auto kind = text_arg(c.args, "kind").value_or("");
  static const Json kNone = Json::object();
  const Json& options =
      c.args.contains("options") && c.args["options"].is_object() ? c.args["options"] : kNone;
  if (kind == "Menu") {
    auto items = entries(c.shared, options.contains("items") ? options["items"] : Json::array());
    if (!items) return c.reject(items.error().message);
    auto menu = make_menu(App(c.shared), std::move(*items));
    if (!menu) return c.reject(menu.error().message);
    auto id = menu->node()->id;
    auto rid = add_page_resource(*c.shared, *menu);
    return c.resolve(Json::array({rid, id}));
  }
  auto e = make_entry(c.shared, options, kind);
  if (!e) return c.reject(e.error().message);
  auto id = item_of(*e).id();
  auto rid = add_page_resource(*c.shared, *e);
  c.resolve(Json::array({rid, id}));
}

// The menu or item the call names by `rid`, or null after rejecting the call.
template <class T>
T* held(const ModuleCall& c, const char* what) {
  auto rid = id_arg(c.args, "rid");
  if (!rid) {
    c.reject_op("needs a resource id `rid`");
    return nullptr;
  }
  auto* r = page_resource<T>(*c.shared, *rid);
  if (!r) c.reject(std::string(what) + " resource " + std::to_string(*rid) + " not found");
  return r;
}
Menu* menu_of(const ModuleCall& c) { return held<Menu>(c, "menu"); }
MenuEntry* item_arg(const ModuleCall& c) { return held<MenuEntry>(c, "menu item"); }

void add_items(const ModuleCall& c) {
  auto* m = menu_of(c);
  if (!m) return;
  auto items = entries(c.shared, c.args.contains("items") ? c.args["items"] : Json::array());
  if (!items) return c.reject(items.error().message);
  auto& list = m->node()->entries;
  std::size_t at = c.operation == "append" ? list.size() : 0;
  if (c.operation == "insert") {
    auto pos = id_arg(c.args, "position");
    if (!pos || *pos > list.size()) return c.reject("menu position out of range");
    at = *pos;
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), items->begin(), items->end());
  c.resolve(nullptr);
}

void remove_at(const ModuleCall& c) {
  auto* m = menu_of(c);
  if (!m) return;
  auto& list = m->node()->entries;
  auto pos = id_arg(c.args, "position");
  if (pos && *pos < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(*pos));
  c.resolve(nullptr);
}

void remove(const ModuleCall& c) {
  auto* m = menu_of(c);
  if (!m) return;
  const Json& ref = c.args.contains("item") ? c.args["item"] : Json();
  if (!ref.is_array() || ref.empty() || !as_id(ref[0])) return c.reject_op("needs the item as [rid, kind]");
  auto* e = page_resource<MenuEntry>(*c.shared, *as_id(ref[0]));
  if (!e) return c.reject("menu item resource " + ref[0].dump() + " not found");
  auto node = item_of(*e).node();
  std::erase_if(m->node()->entries, [&](const MenuEntry& x) { return item_of(x).node() == node; });
  c.resolve(nullptr);
}

void items(const ModuleCall& c) {
  auto* m = menu_of(c);
  if (!m) return;
  Json out = Json::array();
  for (const auto& e : m->node()->entries)
    out.push_back(Json::array({rid_of(*c.shared, e), kind_of(e), item_of(e).id()}));
  c.resolve(out);
}

void get(const ModuleCall& c) {
  auto* m = menu_of(c);
  if (!m) return;
  auto id = text_arg(c.args, "id");
  if (!id) return c.reject_op("needs the item's `id`");
  for (const auto& e : m->node()->entries)
    if (item_of(e).id() == *id) return c.resolve(Json::array({rid_of(*c.shared, e), kind_of(e)}));
  c.resolve(nullptr);
}

void popup(const ModuleCall& c) {
  auto* m = menu_of(c);
  if (!m) return;
  auto label = c.call.caller.window_label;
  if (auto it = c.args.find("window"); it != c.args.end()) {
    if (it->is_string())
      label = it->get<std::string>();
    else if (it->is_object())
      label = text_arg(*it, "label").value_or(label);
  }
  answer(c.call, c.backend().popup_menu(label, *m));
}

void text(const ModuleCall& c) {
  if (auto* e = item_arg(c)) answer(c.call, item_of(*e).text());
}
void set_text(const ModuleCall& c) {
  if (auto* e = item_arg(c)) answer(c.call, item_of(*e).set_text(text_arg(c.args, "text").value_or("")));
}
void is_enabled(const ModuleCall& c) {
  if (auto* e = item_arg(c)) answer(c.call, item_of(*e).is_enabled());
}
void set_enabled(const ModuleCall& c) {
  if (auto* e = item_arg(c))
    answer(c.call, item_of(*e).set_enabled(bool_arg(c.args, "enabled").value_or(true)));
}

const CheckMenuItem* check_item_arg(const ModuleCall& c) {
  auto* e = item_arg(c);
  if (!e) return nullptr;
  const auto* check = std::get_if<CheckMenuItem>(e);
  if (!check) c.reject_op("needs a check menu item");
  return check;
}
void is_checked(const ModuleCall& c) {
  if (const auto* check = check_item_arg(c)) answer(c.call, check->is_checked());
}
void set_checked(const ModuleCall& c) {
  if (const auto* check = check_item_arg(c))
    answer(c.call, check->set_checked(bool_arg(c.args, "checked").value_or(false)));
}

void set_accelerator(const ModuleCall& c) {
  auto* e = item_arg(c);
  if (!e) return;
  const auto& node = item_of(*e).node();
  if (node->kind == MenuItem::Node::Kind::Separator) return c.reject_op("needs a menu item with text");
  auto it = c.args.find("accelerator");
  if (it == c.args.end() || !(it->is_string() || it->is_null()))
    return c.reject_op("needs `accelerator`, a text or null");
  {
    std::lock_guard lock(node->mutex);
    node->accelerator = it->is_null() ? std::nullopt : std::optional<std::string>(it->get<std::string>());
  }
  c.backend().menu_item_changed(*node);
  c.resolve(nullptr);
}

constexpr std::string_view kNoMenuBar =
    "is not supported: windows of this framework show no menu bar (the web view fills the window)";

constexpr std::array kMenuOperations = {
    Operation{"append", add_items},
    Operation{
        "create_default", nullptr,
        "is not supported: the default menu is a menu bar of submenus, and windows of this framework show no "
        "menu bar"},
    Operation{"get", get},
    Operation{"insert", add_items},
    Operation{"is_checked", is_checked},
    Operation{"is_enabled", is_enabled},
    Operation{"items", items},
    Operation{"new", create},
    Operation{"popup", popup},
    Operation{"prepend", add_items},
    Operation{"remove", remove},
    Operation{"remove_at", remove_at},
    Operation{"set_accelerator", set_accelerator},
    Operation{"set_as_app_menu", nullptr, kNoMenuBar},
    Operation{"set_as_help_menu_for_nsapp", nullptr,
              "is only available on macOS: it names the Help menu of the menu bar"},
    Operation{"set_as_window_menu", nullptr, kNoMenuBar},
    Operation{"set_as_windows_menu_for_nsapp", nullptr,
              "is only available on macOS: it names the Window menu of the menu bar"},
    Operation{"set_checked", set_checked},
    Operation{"set_enabled", set_enabled},
    Operation{"set_icon", nullptr, "is not supported: menu items of this framework carry no icons"},
    Operation{"set_text", set_text},
    Operation{"text", text},
};

}  // namespace

void handle_menu_module(const std::shared_ptr<AppShared>& shared, std::string_view op, Invoke& call) {
  run_operation(kMenuOperations, shared, "menu", op, call);
}

}  // namespace platform::detail
