// The page's tray module ("plugin:tray|…"): tray icons that a page makes or looks up, held by
// resource id.
//   new {options: {id?, icon?, menu?: [rid, kind], tooltip?, title?, showMenuOnLeftClick? |
//        menuOnLeftClick?}} -> [rid, id]; get_by_id {id} -> rid | null; remove_by_id {id} -> null;
//   set_icon {rid, icon | null}, set_icon_with_as_template {rid, icon, asTemplate} (the template
//   flag is macOS's and changes nothing here); set_menu {rid, menu: [rid, kind] | null};
//   set_tooltip {rid, tooltip | null}; set_title {rid, title | null}; set_visible {rid, visible};
//   set_show_menu_on_left_click {rid, onLeft}
// Icons are given as the image module takes them. Items of a page's tray menu reach the
// application's menu listeners.
#include <array>

#include "page_module.h"

namespace platform::detail {
namespace {

std::optional<std::optional<std::string>> optional_text(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return std::nullopt;
  return std::optional<std::string>(it->get<std::string>());
}

Result<std::optional<Menu>> menu_from_arg(const ModuleCall& c, const Json& value) {
  if (value.is_null()) return std::optional<Menu>();
  const Json& rid = value.is_array() && !value.empty() ? value[0] : value;
  if (auto id = as_id(rid))
    if (const auto* menu = page_resource<Menu>(*c.shared, *id)) return std::optional(*menu);
  return fail("a tray menu is a menu the page holds, as [rid, kind]");
}

// The tray id behind the call's `rid`, or none after rejecting the call.
std::optional<std::string> tray_of(const ModuleCall& c) {
  auto rid = id_arg(c.args, "rid");
  const PageTray* tray = rid ? page_resource<PageTray>(*c.shared, *rid) : nullptr;
  if (!tray) {
    c.reject_op(rid ? "found no tray icon resource " + std::to_string(*rid) : "needs a resource id `rid`");
    return std::nullopt;
  }
  return tray->id;
}

void create(const ModuleCall& c) {
  static const Json kNone = Json::object();
  const Json& options =
      c.args.contains("options") && c.args["options"].is_object() ? c.args["options"] : kNone;
  auto id = text_arg(options, "id").value_or("");
  if (id.empty()) id = "__page-tray-" + std::to_string(c.shared->next_resource_id);
  TrayIconBuilder builder(id);
  auto tooltip = optional_text(options, "tooltip");
  auto title = optional_text(options, "title");
  if (!tooltip || !title) return c.reject_op("needs `tooltip` and `title` as texts or null");
  if (*tooltip) builder.tooltip(**tooltip);
  if (auto it = options.find("icon"); it != options.end() && !it->is_null()) {
    auto icon = image_from_arg(c, *it);
    if (!icon) return c.reject(icon.error().message);
    builder.icon(std::move(*icon));
  }
  if (auto it = options.find("menu"); it != options.end()) {
    auto menu = menu_from_arg(c, *it);
    if (!menu) return c.reject(menu.error().message);
    if (*menu) builder.menu(**menu);
  }
  auto left = bool_arg(options, "showMenuOnLeftClick");
  if (!left) left = bool_arg(options, "menuOnLeftClick");
  builder.show_menu_on_left_click(left.value_or(true));
  auto tray = builder.build(App(c.shared));
  if (!tray) return c.reject(tray.error().message);
  if (*title) (void)c.backend().set_tray_title(id, *title);
  c.resolve(Json::array({add_page_resource(*c.shared, PageTray{id}), id}));
}

void get_by_id(const ModuleCall& c) {
  auto id = text_arg(c.args, "id");
  if (!id) return c.reject_op("needs the tray icon's `id`");
  if (!c.backend().has_tray(*id)) return c.resolve(nullptr);
  for (const auto& [rid, res] : c.shared->page_resources)
    if (const auto* t = std::get_if<PageTray>(&res); t && t->id == *id) return c.resolve(rid);
  c.resolve(add_page_resource(*c.shared, PageTray{*id}));
}

void remove_by_id(const ModuleCall& c) {
  auto id = text_arg(c.args, "id");
  if (!id) return c.reject_op("needs the tray icon's `id`");
  if (auto removed = c.backend().remove_tray(*id); !removed) return c.reject(removed.error().message);
  c.shared->tray_listeners.erase(*id);
  {
    std::lock_guard lock(c.shared->tray_mutex);
    c.shared->tray_tooltips.erase(*id);
  }
  std::erase_if(c.shared->page_resources, [&](const auto& entry) {
    const auto* t = std::get_if<PageTray>(&entry.second);
    return t && t->id == *id;
  });
  c.resolve(nullptr);
}

void set_icon(const ModuleCall& c) {
  auto id = tray_of(c);
  if (!id) return;
  std::optional<Image> icon;
  if (auto it = c.args.find("icon"); it != c.args.end() && !it->is_null()) {
    auto image = image_from_arg(c, *it);
    if (!image) return c.reject(image.error().message);
    icon = std::move(*image);
  }
  answer(c.call, TrayIcon(App(c.shared), *id).set_icon(std::move(icon)));
}

void set_menu(const ModuleCall& c) {
  auto id = tray_of(c);
  if (!id) return;
  auto menu = menu_from_arg(c, c.args.contains("menu") ? c.args["menu"] : Json());
  if (!menu) return c.reject(menu.error().message);
  answer(c.call, TrayIcon(App(c.shared), *id).set_menu(std::move(*menu)));
}

void set_tooltip(const ModuleCall& c) {
  auto id = tray_of(c);
  if (!id) return;
  auto tooltip = optional_text(c.args, "tooltip");
  if (!tooltip) return c.reject_op("needs `tooltip`, a text or null");
  answer(c.call, TrayIcon(App(c.shared), *id).set_tooltip(*tooltip));
}

void set_title(const ModuleCall& c) {
  auto id = tray_of(c);
  if (!id) return;
  auto title = optional_text(c.args, "title");
  if (!title) return c.reject_op("needs `title`, a text or null");
  answer(c.call, c.backend().set_tray_title(*id, *title));
}

void set_visible(const ModuleCall& c) {
  auto id = tray_of(c);
  if (!id) return;
  auto visible = bool_arg(c.args, "visible");
  if (!visible) return c.reject_op("needs `visible`, true or false");
  answer(c.call, c.backend().set_tray_visible(*id, *visible));
}

void set_show_menu_on_left_click(const ModuleCall& c) {
  auto id = tray_of(c);
  if (!id) return;
  auto on = bool_arg(c.args, "onLeft");
  if (!on) return c.reject_op("needs `onLeft`, true or false");
  answer(c.call, c.backend().set_tray_menu_on_left_click(*id, *on));
}

constexpr std::array kTrayOperations = {
    Operation{"get_by_id", get_by_id},
    Operation{"new", create},
    Operation{"remove_by_id", remove_by_id},
    Operation{"set_icon", set_icon},
    Operation{"set_icon_as_template", nullptr,
              "is only available on macOS: template icons are a macOS menu bar's"},
    Operation{"set_icon_with_as_template", set_icon},
    Operation{"set_menu", set_menu},
    Operation{"set_show_menu_on_left_click", set_show_menu_on_left_click},
    Operation{"set_temp_dir_path", nullptr,
              "is not supported: the tray icon's pixels go to the tray host over D-Bus, no file is written"},
    Operation{"set_title", set_title},
    Operation{"set_tooltip", set_tooltip},
    Operation{"set_visible", set_visible},
};

}  // namespace

void handle_tray_module(const std::shared_ptr<AppShared>& shared, std::string_view op, Invoke& call) {
  run_operation(kTrayOperations, shared, "tray", op, call);
}

}  // namespace platform::detail
