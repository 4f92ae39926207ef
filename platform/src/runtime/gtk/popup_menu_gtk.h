// A menu popped up at the pointer over a window (the page's menu API), built as a GtkMenu.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "gobject_ptr_gtk.h"
#include "menu_node.h"
#include "tray_menu_gtk.h"

namespace platform::gtk {

class PopupMenu {
 public:
  PopupMenu(const Menu& menu, MenuActivated on_activated);
  ~PopupMenu();
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  // False when the widget is not on screen.
  bool popup(GtkWidget* over);
  void item_changed(const MenuItem::Node& node);

 private:
  struct Entry {
    std::shared_ptr<MenuItem::Node> node;
    GtkWidget* widget;
    PopupMenu* owner;
  };
  static void on_activate(GtkMenuItem*, gpointer entry);
  static void apply(const MenuItem::Node& node, GtkWidget* widget);

  MenuActivated on_activated_;
  GObjectPtr<GtkMenu> menu_;
  std::vector<std::unique_ptr<Entry>> entries_;
  bool applying_ = false;  // set while we change a check mark ourselves
};

}  // namespace platform::gtk
