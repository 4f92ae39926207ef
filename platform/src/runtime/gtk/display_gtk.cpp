#include "display_gtk.h"

#include <string_view>

namespace platform::gtk {
namespace {

detail::PhysicalRect scaled(const GdkRectangle& r, int scale) {
  return {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
}

detail::MonitorInfo info(GdkMonitor* monitor) {
  detail::MonitorInfo m;
  // X11 and Wayland give the model (the output's name when the screen reports no model, as Xvfb's).
  const char* model = gdk_monitor_get_model(monitor);
  if (model && *model) m.name = model;
  int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle area{}, work{};
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  m.area = scaled(area, scale);
  m.work_area = scaled(work, scale);
  m.scale_factor = scale;
  m.primary = gdk_monitor_is_primary(monitor);
  return m;
}

}  // namespace

std::vector<detail::MonitorInfo> display_monitors() {
  std::vector<detail::MonitorInfo> out;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return out;
  int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i)
    if (GdkMonitor* m = gdk_display_get_monitor(display, i)) out.push_back(info(m));
  return out;
}

std::optional<detail::MonitorInfo> monitor_of(GdkWindow* window) {
  if (!window) return std::nullopt;
  GdkMonitor* m = gdk_display_get_monitor_at_window(gdk_window_get_display(window), window);
  if (!m) return std::nullopt;
  return info(m);
}

std::optional<detail::PhysicalPoint> pointer_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* m = gdk_display_get_monitor_at_point(display, x, y);
  int scale = m ? gdk_monitor_get_scale_factor(m) : 1;
  return detail::PhysicalPoint{x * scale, y * scale};
}

detail::Theme theme_of(GtkWidget* widget) {
  GtkSettings* settings = widget ? gtk_widget_get_settings(widget) : gtk_settings_get_default();
  if (!settings) return detail::Theme::Light;
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  // GTK_THEME ("Adwaita:dark") overrides the settings' theme when set.
  const char* forced = g_getenv("GTK_THEME");
  std::string_view theme = forced && *forced ? forced : name ? name : "";
  bool dark = prefer_dark || theme.ends_with("-dark") || theme.ends_with(":dark");
  g_free(name);
  return dark ? detail::Theme::Dark : detail::Theme::Light;
}

}  // namespace platform::gtk
