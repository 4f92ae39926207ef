// The display as GDK reports it: monitors, the pointer and the theme, in physical pixels.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "runtime_backend.h"

namespace platform::gtk {

std::vector<detail::MonitorInfo> display_monitors();
// The monitor that holds most of `window`; none before the window is on screen.
std::optional<detail::MonitorInfo> monitor_of(GdkWindow* window);
std::optional<detail::PhysicalPoint> pointer_position();
// Dark when the GTK settings prefer a dark theme or the theme itself is a dark variant.
detail::Theme theme_of(GtkWidget* widget);

}  // namespace platform::gtk
