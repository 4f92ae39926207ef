// Menu items, menus, tray icons. Item changes may come from any thread; the runtime hears of them on
// the main thread.
#include <atomic>

#include "app_shared.h"
#include "menu_node.h"

namespace platform {
namespace {

std::atomic<std::uint64_t> g_next_generated_id{1};

std::string generated_id(std::string_view prefix) {
  return "__" + std::string(prefix) + "-" + std::to_string(g_next_generated_id++);
}

void notify_changed(const std::shared_ptr<MenuItem::Node>& node) {
  auto shared = node->app.lock();
  if (!shared) return;
  auto tell = [shared, node] { shared->backend->menu_item_changed(*node); };
  if (shared->backend->on_main_thread())
    tell();
  else
    shared->backend->post(tell);
}

std::shared_ptr<MenuItem::Node> make_node(const App& app, MenuItem::Node::Kind kind, std::string id,
                                          std::string text, bool enabled, bool checked,
                                          std::optional<std::string> accelerator) {
  auto node = std::make_shared<MenuItem::Node>();
  node->kind = kind;
  node->id = std::move(id);
  node->accelerator = std::move(accelerator);
  node->app = app.shared();
  node->text = std::move(text);
  node->enabled = enabled;
  node->checked = checked;
  return node;
}

}  // namespace

const std::string& MenuItem::id() const {
  return node_->id;
}

Status MenuItem::set_text(std::string text) const {
  {
    std::lock_guard lock(node_->mutex);
    node_->text = std::move(text);
  }
  notify_changed(node_);
  return {};
}

Status MenuItem::set_enabled(bool enabled) const {
  {
    std::lock_guard lock(node_->mutex);
    node_->enabled = enabled;
  }
  notify_changed(node_);
  return {};
}

Result<std::string> MenuItem::text() const {
  std::lock_guard lock(node_->mutex);
  return node_->text;
}

Result<bool> MenuItem::is_enabled() const {
  std::lock_guard lock(node_->mutex);
  return node_->enabled;
}

Status CheckMenuItem::set_checked(bool checked) const {
  {
    std::lock_guard lock(node_->mutex);
    node_->checked = checked;
  }
  notify_changed(node_);
  return {};
}

Result<bool> CheckMenuItem::is_checked() const {
  std::lock_guard lock(node_->mutex);
  return node_->checked;
}

const std::vector<MenuEntry>& Menu::items() const {
  return node_->entries;
}

Result<MenuItem> make_menu_item(const App& app, std::string id, std::string text, bool enabled,
                                std::optional<std::string> accelerator) {
  if (id.empty()) return fail("a menu item needs an id");
  return MenuItem(make_node(app, MenuItem::Node::Kind::Plain, std::move(id), std::move(text), enabled, false,
                            std::move(accelerator)));
}

Result<CheckMenuItem> make_check_menu_item(const App& app, std::string id, std::string text, bool enabled,
                                           bool checked, std::optional<std::string> accelerator) {
  if (id.empty()) return fail("a menu item needs an id");
  return CheckMenuItem(make_node(app, MenuItem::Node::Kind::Check, std::move(id), std::move(text), enabled,
                                 checked, std::move(accelerator)));
}

Result<Separator> make_separator(const App& app) {
  return Separator(make_node(app, MenuItem::Node::Kind::Separator, generated_id("separator"), "", true, false,
                             std::nullopt));
}

Result<Menu> make_menu(const App&, std::vector<MenuEntry> entries) {
  auto node = std::make_shared<Menu::Node>();
  node->id = generated_id("menu");
  node->entries = std::move(entries);
  return Menu(std::move(node));
}

// ---- tray

TrayIcon::TrayIcon(const App& app, std::string id) : app_(app.shared()), id_(std::move(id)) {}

namespace {
template <class Op>
Status tray_on_main(const std::shared_ptr<AppShared>& shared, Op op) {
  if (shared->backend->on_main_thread()) return op(*shared->backend);
  shared->backend->post([shared, op] { (void)op(*shared->backend); });
  return {};
}
}  // namespace

Status TrayIcon::set_tooltip(std::optional<std::string> tooltip) const {
  {
    std::lock_guard lock(app_->tray_mutex);
    app_->tray_tooltips[id_] = tooltip;
  }
  return tray_on_main(
      app_, [id = id_, tooltip](detail::RuntimeBackend& b) { return b.set_tray_tooltip(id, tooltip); });
}
Status TrayIcon::set_icon(std::optional<Image> icon) const {
  return tray_on_main(app_, [id = id_, icon = std::move(icon)](detail::RuntimeBackend& b) {
    return b.set_tray_icon(id, icon);
  });
}
Status TrayIcon::set_menu(std::optional<Menu> menu) const {
  return tray_on_main(app_, [id = id_, menu = std::move(menu)](detail::RuntimeBackend& b) {
    return b.set_tray_menu(id, menu);
  });
}
Result<std::optional<std::string>> TrayIcon::tooltip() const {
  std::lock_guard lock(app_->tray_mutex);
  auto it = app_->tray_tooltips.find(id_);
  if (it == app_->tray_tooltips.end()) return fail("no tray icon with the id `" + id_ + "`");
  return it->second;
}

TrayIconBuilder::TrayIconBuilder(std::string id) {
  options_.id = std::move(id);
}
TrayIconBuilder& TrayIconBuilder::tooltip(std::string text) {
  options_.tooltip = std::move(text);
  return *this;
}
TrayIconBuilder& TrayIconBuilder::menu(Menu menu) {
  options_.menu = std::move(menu);
  return *this;
}
TrayIconBuilder& TrayIconBuilder::show_menu_on_left_click(bool on) {
  options_.show_menu_on_left_click = on;
  return *this;
}
TrayIconBuilder& TrayIconBuilder::on_tray_icon_event(TrayIconListener listener) {
  options_.listener = std::move(listener);
  return *this;
}
TrayIconBuilder& TrayIconBuilder::icon(Image image) {
  options_.icon = std::move(image);
  return *this;
}

Result<TrayIcon> TrayIconBuilder::build(const App& app) {
  auto& shared = app.shared();
  if (!shared->backend->on_main_thread()) return fail("tray icons can only be created on the main thread");
  if (options_.id.empty()) return fail("a tray icon needs an id");
  if (shared->backend->has_tray(options_.id))
    return fail("a tray icon with the id `" + options_.id + "` already exists");
  if (auto s = shared->backend->create_tray(options_); !s) return std::unexpected(s.error());
  if (options_.listener) shared->tray_listeners[options_.id] = options_.listener;
  {
    std::lock_guard lock(shared->tray_mutex);
    shared->tray_tooltips[options_.id] = options_.tooltip;
  }
  return TrayIcon(app, options_.id);
}

}  // namespace platform
