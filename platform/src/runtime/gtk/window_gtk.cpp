#include "window_gtk.h"

#include <cmath>

#include "callback_guard_gtk.h"
#include "icon_gtk.h"
#include "platform/services/window_state.h"

namespace platform::gtk {

NativeWindow::NativeWindow(WindowHost& host, WebKitWebContext* context, const WindowOptions& options, GdkPixbuf* icon,
                           const std::string& start_uri)
    : host_(host), label_(options.label), icon_(retain(icon)) {
  window_ = retain(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  GtkWindow* win = window_.get();
  gtk_window_set_title(win, options.title.c_str());
  gtk_window_set_default_size(win, static_cast<int>(std::lround(options.width)),
                              static_cast<int>(std::lround(options.height)));
  if (options.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(std::lround(options.min_inner_size->first));
    hints.min_height = static_cast<int>(std::lround(options.min_inner_size->second));
    gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (options.center) gtk_window_set_position(win, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(win, options.decorations);
  if (icon_) gtk_window_set_icon(win, icon_.get());

  page_ = std::make_unique<PageView>(host, context, options);
  gtk_container_add(GTK_CONTAINER(win), page_->widget());

  g_signal_connect(win, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(win, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(win, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
    // Reported while the window still answers queries, so its last geometry can be kept.
    auto* self = static_cast<NativeWindow*>(data);
    try {
      self->host_.window_closing(self->label_);
    } catch (...) {
    }
    return FALSE;
  }), this);

  page_->load(start_uri);
  gtk_widget_show_all(GTK_WIDGET(win));
}

NativeWindow::~NativeWindow() {
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  if (alive_) gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

gboolean NativeWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<NativeWindow*>(data);
  self->state_ = event->new_window_state;
  // The attention request is answered once the user turns to the window.
  if ((event->changed_mask & GDK_WINDOW_STATE_FOCUSED) && (event->new_window_state & GDK_WINDOW_STATE_FOCUSED))
    gtk_window_set_urgency_hint(self->window_.get(), FALSE);
  return GDK_EVENT_PROPAGATE;
}

void NativeWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<NativeWindow*>(data);
  if (!self->alive_) return;
  self->alive_ = false;
  guarded("window destroyed", [&] { self->host_.window_gone(self->label_); });
}

void NativeWindow::show() { gtk_widget_show_all(GTK_WIDGET(window_.get())); }
void NativeWindow::unminimize() { gtk_window_deiconify(window_.get()); }
void NativeWindow::focus() { gtk_window_present_with_time(window_.get(), gtk_get_current_event_time()); }
void NativeWindow::minimize() { gtk_window_iconify(window_.get()); }

void NativeWindow::toggle_maximize() {
  if (gtk_window_is_maximized(window_.get()))
    gtk_window_unmaximize(window_.get());
  else
    gtk_window_maximize(window_.get());
}

// Like a user's close: the window goes, and the runtime hears of it through "destroy".
void NativeWindow::close() { gtk_window_close(window_.get()); }

Status NativeWindow::start_dragging() {
  auto press = page_->held_press();
  // The release may have gone to another window (an earlier drag): ask the pointer itself.
  GdkWindow* gdk_window = gtk_widget_get_window(page_->widget());
  GdkModifierType mask = GdkModifierType(0);
  if (press && gdk_window) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk_window));
    gdk_window_get_device_position(gdk_window, gdk_seat_get_pointer(seat), nullptr, nullptr, &mask);
  }
  guint held_mask = press && press->button >= 1 && press->button <= 5 ? GDK_BUTTON1_MASK << (press->button - 1) : 0;
  if (!press || !(mask & held_mask)) return fail("no mouse button is held on the window");
  gtk_window_begin_move_drag(window_.get(), static_cast<gint>(press->button), static_cast<gint>(press->x_root),
                             static_cast<gint>(press->y_root), press->time);
  return {};
}

void NativeWindow::set_urgent(bool urgent) { gtk_window_set_urgency_hint(window_.get(), urgent); }

Status NativeWindow::set_overlay(const std::optional<Image>& badge) {
  if (!badge) {
    gtk_window_set_icon(window_.get(), icon_.get());
    return {};
  }
  auto badge_pb = pixbuf_from_image(*badge);
  if (!badge_pb) return fail("overlay icon: the image's size does not match its pixels");
  auto composed = composite_overlay(icon_.get(), badge_pb.get());
  if (!composed) return fail("overlay icon: out of memory");
  gtk_window_set_icon(window_.get(), composed.get());
  return {};
}

detail::WindowGeometry NativeWindow::geometry() const {
  GtkWindow* win = window_.get();
  detail::WindowGeometry g;
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(win, &x, &y);
  gtk_window_get_size(win, &w, &h);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(win));
  g.x = x * scale;
  g.y = y * scale;
  g.width = w;
  g.height = h;
  g.maximized = gtk_window_is_maximized(win);
  g.minimized = (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0;
  g.fullscreen = (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  g.visible = gtk_widget_get_visible(GTK_WIDGET(win));
  g.decorated = gtk_window_get_decorated(win);
  return g;
}

void NativeWindow::set_geometry(const detail::WindowGeometry& g, std::uint32_t flags) {
  GtkWindow* win = window_.get();
  int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(win)));
  if (flags & kStateDecorations) gtk_window_set_decorated(win, g.decorated);
  if ((flags & kStateSize) && g.width > 0 && g.height > 0)
    gtk_window_resize(win, static_cast<int>(std::lround(g.width)), static_cast<int>(std::lround(g.height)));
  if (flags & kStatePosition) gtk_window_move(win, g.x / scale, g.y / scale);
  if (flags & kStateMaximized) {
    if (g.maximized)
      gtk_window_maximize(win);
    else
      gtk_window_unmaximize(win);
  }
  if (flags & kStateFullscreen) {
    if (g.fullscreen)
      gtk_window_fullscreen(win);
    else
      gtk_window_unfullscreen(win);
  }
  if (flags & kStateVisible) {
    if (g.visible)
      gtk_widget_show_all(GTK_WIDGET(win));
    else
      gtk_widget_hide(GTK_WIDGET(win));
  }
}

std::string NativeWindow::title() const {
  const char* t = gtk_window_get_title(window_.get());
  return t ? t : "";
}

detail::WindowTraits NativeWindow::traits() const {
  GtkWindow* win = window_.get();
  detail::WindowTraits t;
  t.focused = gtk_window_is_active(win);
  t.always_on_top = (state_ & GDK_WINDOW_STATE_ABOVE) != 0;
  t.resizable = gtk_window_get_resizable(win);
  t.closable = gtk_window_get_deletable(win);
  // Window managers offer minimize for normal windows and maximize for those that can be resized.
  bool normal = gtk_window_get_type_hint(win) == GDK_WINDOW_TYPE_HINT_NORMAL;
  t.minimizable = normal;
  t.maximizable = normal && t.resizable;
  t.enabled = gtk_widget_get_sensitive(GTK_WIDGET(win));
  t.scale_factor = gtk_widget_get_scale_factor(GTK_WIDGET(win));
  return t;
}

detail::WindowFrame NativeWindow::frame() const {
  GtkWindow* win = window_.get();
  int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(win)));
  int w = 0, h = 0;
  gtk_window_get_size(win, &w, &h);
  detail::WindowFrame f;
  GdkWindow* gdk = gdk_window();
  if (!gdk) {
    int x = 0, y = 0;
    gtk_window_get_position(win, &x, &y);
    f.inner = f.outer = {x * scale, y * scale, w * scale, h * scale};
    return f;
  }
  int x = 0, y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  f.inner = {x * scale, y * scale, w * scale, h * scale};
  GdkRectangle outer{};
  gdk_window_get_frame_extents(gdk, &outer);
  f.outer = {outer.x * scale, outer.y * scale, outer.width * scale, outer.height * scale};
  return f;
}

detail::PhysicalRect NativeWindow::page_bounds() const {
  GtkWidget* view = page_->widget();
  int scale = std::max(1, gtk_widget_get_scale_factor(view));
  GtkAllocation a{};
  gtk_widget_get_allocation(view, &a);
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(view, GTK_WIDGET(window_.get()), 0, 0, &x, &y);
  return {x * scale, y * scale, a.width * scale, a.height * scale};
}

}  // namespace platform::gtk
