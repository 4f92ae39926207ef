#include "tray_menu_gtk.h"

#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>

#include <mutex>
#include <variant>

#include "accelerator_gtk.h"
#include "callback_guard_gtk.h"

namespace platform::gtk {
namespace {

// One key combination as the menu protocol writes it: [["Control", "Shift", "z"]].
GVariant* shortcut_variant(const Accelerator& accel) {
  GVariantBuilder keys;
  g_variant_builder_init(&keys, G_VARIANT_TYPE("as"));
  if (accel.modifiers & GDK_CONTROL_MASK) g_variant_builder_add(&keys, "s", "Control");
  if (accel.modifiers & GDK_MOD1_MASK) g_variant_builder_add(&keys, "s", "Alt");
  if (accel.modifiers & GDK_SHIFT_MASK) g_variant_builder_add(&keys, "s", "Shift");
  if (accel.modifiers & (GDK_SUPER_MASK | GDK_META_MASK)) g_variant_builder_add(&keys, "s", "Super");
  const char* name = gdk_keyval_name(accel.key);
  g_variant_builder_add(&keys, "s", name ? name : "");
  GVariantBuilder all;
  g_variant_builder_init(&all, G_VARIANT_TYPE("aas"));
  g_variant_builder_add_value(&all, g_variant_builder_end(&keys));
  return g_variant_builder_end(&all);
}

}  // namespace

DbusMenu::DbusMenu(std::string object_path, MenuActivated on_activated)
    : path_(std::move(object_path)),
      on_activated_(std::move(on_activated)),
      server_(adopt(dbusmenu_server_new(path_.c_str()))),
      root_(adopt(dbusmenu_menuitem_new())) {
  dbusmenu_server_set_root(server_.get(), root_.get());
}

DbusMenu::~DbusMenu() { clear(); }

void DbusMenu::clear() {
  for (auto& entry : entries_) {
    g_signal_handlers_disconnect_by_data(entry->item.get(), entry.get());
    dbusmenu_menuitem_child_delete(root_.get(), entry->item.get());
  }
  entries_.clear();
}

void DbusMenu::apply(const MenuItem::Node& node, DbusmenuMenuitem* item) {
  std::lock_guard lock(node.mutex);
  if (node.kind == MenuItem::Node::Kind::Separator) {
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
    return;
  }
  dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, node.text.c_str());
  dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, node.enabled);
  auto accel = node.accelerator ? parse_accelerator(*node.accelerator) : std::nullopt;
  if (accel)
    dbusmenu_menuitem_property_set_variant(item, DBUSMENU_MENUITEM_PROP_SHORTCUT, shortcut_variant(*accel));
  else
    dbusmenu_menuitem_property_remove(item, DBUSMENU_MENUITEM_PROP_SHORTCUT);
  if (node.kind == MenuItem::Node::Kind::Check) {
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE, DBUSMENU_MENUITEM_TOGGLE_CHECK);
    dbusmenu_menuitem_property_set_int(
        item, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
        node.checked ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
  }
}

void DbusMenu::set_menu(const std::optional<Menu>& menu) {
  clear();
  if (!menu) return;
  for (const MenuEntry& e : menu->items()) {
    auto node = std::visit([](const auto& item) { return item.node(); }, e);
    if (!node) continue;
    auto entry = std::make_unique<Entry>(Entry{node, adopt(dbusmenu_menuitem_new()), this});
    apply(*node, entry->item.get());
    g_signal_connect(entry->item.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_item_activated),
                     entry.get());
    dbusmenu_menuitem_child_append(root_.get(), entry->item.get());
    entries_.push_back(std::move(entry));
  }
}

void DbusMenu::item_changed(const MenuItem::Node& node) {
  for (auto& entry : entries_)
    if (entry->node.get() == &node) apply(node, entry->item.get());
}

void DbusMenu::on_item_activated(DbusmenuMenuitem*, guint, gpointer data) {
  auto* entry = static_cast<Entry*>(data);
  guarded("tray menu item", [&] {
    MenuItem::Node& node = *entry->node;
    if (node.kind == MenuItem::Node::Kind::Separator) return;
    {
      std::lock_guard lock(node.mutex);
      if (!node.enabled) return;
      // Hosts do not flip the mark themselves.
      if (node.kind == MenuItem::Node::Kind::Check) node.checked = !node.checked;
    }
    std::string id = node.id;
    DbusMenu* owner = entry->owner;
    if (node.kind == MenuItem::Node::Kind::Check) owner->item_changed(node);
    if (owner->on_activated_) owner->on_activated_(id);
  });
}

}  // namespace platform::gtk
