// A tray icon's menu, served over D-Bus by libdbusmenu-glib: plain, check and separator items whose
// text, enabled state and check mark follow the framework's menu items.
#pragma once

#include <libdbusmenu-glib/server.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gobject_ptr_gtk.h"
#include "menu_node.h"

namespace platform::gtk {

using MenuActivated = std::function<void(const std::string& id)>;

class DbusMenu {
 public:
  DbusMenu(std::string object_path, MenuActivated on_activated);
  ~DbusMenu();
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  const std::string& path() const { return path_; }
  void set_menu(const std::optional<Menu>& menu);
  void item_changed(const MenuItem::Node& node);

 private:
  struct Entry {
    std::shared_ptr<MenuItem::Node> node;
    GObjectPtr<DbusmenuMenuitem> item;
    DbusMenu* owner;
  };
  static void on_item_activated(DbusmenuMenuitem*, guint timestamp, gpointer entry);
  static void apply(const MenuItem::Node& node, DbusmenuMenuitem* item);
  void clear();

  std::string path_;
  MenuActivated on_activated_;
  GObjectPtr<DbusmenuServer> server_;
  GObjectPtr<DbusmenuMenuitem> root_;
  std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace platform::gtk
