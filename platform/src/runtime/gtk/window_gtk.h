// A native window: a GtkWindow holding one PageView, with its state as the window manager reports
// it, the move drag, the urgency hint and the overlay badge on its icon.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gobject_ptr_gtk.h"
#include "platform/error.h"
#include "platform/image.h"
#include "runtime_backend.h"
#include "web_view_webkitgtk.h"
#include "window_host_gtk.h"

namespace platform::gtk {

class NativeWindow {
 public:
  // `icon` is the plain window icon (may be null); `start_uri` what the web view loads first.
  NativeWindow(WindowHost& host, WebKitWebContext* context, const WindowOptions& options, GdkPixbuf* icon,
               const std::string& start_uri);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  const std::string& label() const { return label_; }
  PageView& page() { return *page_; }
  bool alive() const { return alive_; }

  void show();
  void unminimize();
  void focus();
  void minimize();
  void toggle_maximize();
  void close();
  Status start_dragging();
  void set_urgent(bool urgent);
  Status set_overlay(const std::optional<Image>& badge);
  detail::WindowGeometry geometry() const;
  void set_geometry(const detail::WindowGeometry& geometry, std::uint32_t flags);
  std::string title() const;
  detail::WindowTraits traits() const;
  detail::WindowFrame frame() const;
  // The web view's area inside the client area.
  detail::PhysicalRect page_bounds() const;
  // Null until the window is realized.
  GdkWindow* gdk_window() const { return gtk_widget_get_window(GTK_WIDGET(window_.get())); }
  GtkWidget* widget() const { return GTK_WIDGET(window_.get()); }

 private:
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  WindowHost& host_;
  std::string label_;
  GObjectPtr<GtkWindow> window_;
  std::unique_ptr<PageView> page_;
  GObjectPtr<GdkPixbuf> icon_;
  GdkWindowState state_ = GdkWindowState(0);
  bool alive_ = true;
};

}  // namespace platform::gtk
