#include "image_decode_gtk.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <array>

#include "gobject_ptr_gtk.h"

namespace platform::gtk {
namespace {

constexpr int kMaxSide = 8192;

const char* format_of(const std::vector<std::uint8_t>& b) {
  static constexpr std::array<std::uint8_t, 8> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  static constexpr std::array<std::uint8_t, 4> kIco = {0, 0, 1, 0};
  if (b.size() >= kPng.size() && std::equal(kPng.begin(), kPng.end(), b.begin())) return "png";
  if (b.size() >= kIco.size() && std::equal(kIco.begin(), kIco.end(), b.begin())) return "ico";
  return nullptr;
}

void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer too_large) {
  if (width > kMaxSide || height > kMaxSide) {
    *static_cast<bool*>(too_large) = true;
    gdk_pixbuf_loader_set_size(loader, 1, 1);  // nothing large is allocated; the result is dropped
  }
}

}  // namespace

Result<Image> decode_image(const std::vector<std::uint8_t>& bytes) {
  const char* format = format_of(bytes);
  if (!format) return fail("the image is neither PNG nor ICO");
  GError* error = nullptr;
  auto loader = adopt(gdk_pixbuf_loader_new_with_type(format, &error));
  if (!loader) {
    std::string why = error ? error->message : "no decoder";
    g_clear_error(&error);
    return fail("cannot decode " + std::string(format) + " images: " + why);
  }
  bool too_large = false;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &too_large);
  bool ok = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &error) &&
            gdk_pixbuf_loader_close(loader.get(), &error);
  if (!ok) {
    std::string why = error ? error->message : "damaged";
    g_clear_error(&error);
    gdk_pixbuf_loader_close(loader.get(), nullptr);
    return fail("the image file cannot be decoded: " + why);
  }
  if (too_large) return fail("the image is larger than " + std::to_string(kMaxSide) + " pixels a side");
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!pixbuf) return fail("the image file cannot be decoded");
  auto rgba = adopt(gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0));
  if (!rgba) return fail("the image file cannot be decoded: out of memory");
  Image out;
  out.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba.get()));
  out.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba.get()));
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
  out.rgba.reserve(std::size_t{out.width} * out.height * 4);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    out.rgba.insert(out.rgba.end(), row, row + std::size_t{out.width} * 4);
  }
  return out;
}

}  // namespace platform::gtk
