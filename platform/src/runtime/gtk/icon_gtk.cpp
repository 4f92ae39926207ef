#include "icon_gtk.h"

#include <algorithm>

namespace platform::gtk {

namespace {
bool consistent(const Image& image) {
  return image.width > 0 && image.height > 0 && image.width <= 4096 && image.height <= 4096 &&
         image.rgba.size() == std::size_t{image.width} * image.height * 4;
}
}  // namespace

GObjectPtr<GdkPixbuf> pixbuf_from_image(const Image& image) {
  if (!consistent(image)) return nullptr;
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pb = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                            static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(bytes);
  return adopt(pb);
}

GObjectPtr<GdkPixbuf> composite_overlay(GdkPixbuf* icon, GdkPixbuf* badge) {
  // Drawn at least 64 px wide so that a count stays readable on a small icon.
  int size = icon ? std::max({gdk_pixbuf_get_width(icon), gdk_pixbuf_get_height(icon), 64}) : 64;
  auto canvas = adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size));
  if (!canvas) return nullptr;
  gdk_pixbuf_fill(canvas.get(), 0);
  if (icon) {
    auto scaled = adopt(gdk_pixbuf_scale_simple(icon, size, size, GDK_INTERP_BILINEAR));
    if (scaled) gdk_pixbuf_copy_area(scaled.get(), 0, 0, size, size, canvas.get(), 0, 0);
  }
  if (badge) {
    int side = size * 5 / 8;
    double sx = static_cast<double>(side) / gdk_pixbuf_get_width(badge);
    double sy = static_cast<double>(side) / gdk_pixbuf_get_height(badge);
    int off = size - side;
    gdk_pixbuf_composite(badge, canvas.get(), off, off, side, side, off, off, sx, sy, GDK_INTERP_BILINEAR, 255);
  }
  return canvas;
}

std::vector<std::uint8_t> argb_network_order(const Image& image) {
  if (!consistent(image)) return {};
  std::vector<std::uint8_t> out(image.rgba.size());
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    out[i] = image.rgba[i + 3];
    out[i + 1] = image.rgba[i];
    out[i + 2] = image.rgba[i + 1];
    out[i + 3] = image.rgba[i + 2];
  }
  return out;
}

}  // namespace platform::gtk
