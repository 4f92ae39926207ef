// A tray icon as a StatusNotifierItem on the session bus, its menu served by DbusMenu. Without a bus
// or a tray host the item keeps its state; it registers whenever a watcher appears.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gobject_ptr_gtk.h"
#include "platform/menu.h"
#include "tray_menu_gtk.h"

namespace platform::gtk {

using TrayEventSink = std::function<void(const TrayIconEvent& event)>;

class TrayItem {
 public:
  // `index` makes the bus name and object paths unique within the process (1, 2, ...).
  TrayItem(const TrayIconBuilder::Options& options, int index, TrayEventSink on_event, MenuActivated on_menu);
  ~TrayItem();
  TrayItem(const TrayItem&) = delete;
  TrayItem& operator=(const TrayItem&) = delete;

  // Puts the item on the session bus; until then it only keeps its state. Later calls do nothing.
  void connect();

  void set_tooltip(std::optional<std::string> tooltip);
  void set_icon(std::optional<Image> icon);
  void set_menu(std::optional<Menu> menu);
  // The text beside the icon (hosts that show one) and the item's title; none: the application name.
  void set_title(std::optional<std::string> title);
  // A hidden item stays registered with the status "Passive", which hosts do not show.
  void set_visible(bool visible);
  void set_menu_on_left_click(bool on) { item_is_menu_ = on; }
  void item_changed(const MenuItem::Node& node) { menu_.item_changed(node); }

 private:
  static void on_method_call(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* iface,
                             const gchar* method, GVariant* params, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* iface,
                                   const gchar* property, GError** error, gpointer self);
  static void on_watcher_appeared(GDBusConnection*, const gchar* name, const gchar* owner, gpointer self);
  GVariant* property(const std::string& name) const;
  GVariant* pixmaps() const;
  void emit(const char* signal, GVariant* args = nullptr);
  void register_with_watcher();

  std::string id_;
  std::optional<std::string> tooltip_;
  std::optional<std::string> title_;
  bool visible_ = true;
  std::optional<Image> icon_;
  bool item_is_menu_;
  TrayEventSink on_event_;
  std::string bus_name_;
  std::string object_path_;
  DbusMenu menu_;
  GObjectPtr<GDBusConnection> bus_;
  guint registration_ = 0;
  guint owner_id_ = 0;
  guint watch_id_ = 0;
  bool connected_ = false;
};

}  // namespace platform::gtk
