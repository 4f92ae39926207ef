#include "popup_menu_gtk.h"

#include <mutex>
#include <variant>

#include "accelerator_gtk.h"
#include "callback_guard_gtk.h"

namespace platform::gtk {

PopupMenu::PopupMenu(const Menu& menu, MenuActivated on_activated)
    : on_activated_(std::move(on_activated)), menu_(adopt(GTK_MENU(g_object_ref_sink(gtk_menu_new())))) {
  for (const MenuEntry& e : menu.items()) {
    auto node = std::visit([](const auto& item) { return item.node(); }, e);
    if (!node) continue;
    GtkWidget* widget = node->kind == MenuItem::Node::Kind::Separator ? gtk_separator_menu_item_new()
                        : node->kind == MenuItem::Node::Kind::Check   ? gtk_check_menu_item_new_with_label("")
                                                                      : gtk_menu_item_new_with_label("");
    auto entry = std::make_unique<Entry>(Entry{node, widget, this});
    applying_ = true;
    apply(*node, widget);
    applying_ = false;
    if (node->kind != MenuItem::Node::Kind::Separator)
      g_signal_connect(widget, "activate", G_CALLBACK(on_activate), entry.get());
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), widget);
    entries_.push_back(std::move(entry));
  }
  gtk_widget_show_all(GTK_WIDGET(menu_.get()));
}

PopupMenu::~PopupMenu() {
  for (auto& entry : entries_) g_signal_handlers_disconnect_by_data(entry->widget, entry.get());
  gtk_widget_destroy(GTK_WIDGET(menu_.get()));
}

void PopupMenu::apply(const MenuItem::Node& node, GtkWidget* widget) {
  std::lock_guard lock(node.mutex);
  if (node.kind == MenuItem::Node::Kind::Separator) return;
  gtk_menu_item_set_label(GTK_MENU_ITEM(widget), node.text.c_str());
  gtk_widget_set_sensitive(widget, node.enabled);
  // Shown beside the text; popup menus take no key presses of their own.
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
  if (label && GTK_IS_ACCEL_LABEL(label)) {
    auto accel = node.accelerator ? parse_accelerator(*node.accelerator) : std::nullopt;
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), accel ? accel->key : 0,
                              accel ? accel->modifiers : GdkModifierType(0));
  }
  if (node.kind == MenuItem::Node::Kind::Check)
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), node.checked);
}

void PopupMenu::item_changed(const MenuItem::Node& node) {
  applying_ = true;
  for (auto& entry : entries_)
    if (entry->node.get() == &node) apply(node, entry->widget);
  applying_ = false;
}

bool PopupMenu::popup(GtkWidget* over) {
  GdkWindow* window = gtk_widget_get_window(over);
  if (!window) return false;
  gtk_menu_attach_to_widget(menu_.get(), over, nullptr);
  if (GdkEvent* current = gtk_get_current_event()) {
    gtk_menu_popup_at_pointer(menu_.get(), current);
    gdk_event_free(current);
    return true;
  }
  // Page calls arrive without an input event of their own: open where the pointer is.
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(over));
  int x = 0, y = 0;
  gdk_window_get_device_position(window, gdk_seat_get_pointer(seat), &x, &y, nullptr);
  GdkRectangle at{x, y, 1, 1};
  gtk_menu_popup_at_rect(menu_.get(), window, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  return true;
}

void PopupMenu::on_activate(GtkMenuItem* item, gpointer data) {
  auto* entry = static_cast<Entry*>(data);
  if (entry->owner->applying_) return;
  guarded("popup menu item", [&] {
    MenuItem::Node& node = *entry->node;
    if (node.kind == MenuItem::Node::Kind::Check) {
      // GTK has flipped the mark already; the node follows it.
      std::lock_guard lock(node.mutex);
      node.checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
    }
    if (entry->owner->on_activated_) entry->owner->on_activated_(node.id);
  });
}

}  // namespace platform::gtk
