// Window and tray icons from the framework's RGBA images.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "gobject_ptr_gtk.h"
#include "platform/image.h"

namespace platform::gtk {

// A pixbuf holding its own copy of the pixels; null for an empty or inconsistent image.
GObjectPtr<GdkPixbuf> pixbuf_from_image(const Image& image);

// The badge scaled onto the bottom-right of the icon (a transparent square when there is no icon).
GObjectPtr<GdkPixbuf> composite_overlay(GdkPixbuf* icon, GdkPixbuf* badge);

// ARGB32 in network byte order (A, R, G, B per pixel), as StatusNotifierItem pixmaps want it.
std::vector<std::uint8_t> argb_network_order(const Image& image);

}  // namespace platform::gtk
