// Plain-data parts of the GTK runtime that need no display: image files decoded by gdk-pixbuf and
// accelerator texts turned into GDK keys.
#include <gtest/gtest.h>

#include <string>

#include "accelerator_gtk.h"
#include "gobject_ptr_gtk.h"
#include "image_decode_gtk.h"

namespace {

using platform::gtk::parse_accelerator;

// A PNG file of `width` × `height` pixels, each (10, 20, 30, 40).
std::vector<std::uint8_t> png(int width, int height) {
  auto pixbuf = platform::gtk::adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height));
  gdk_pixbuf_fill(pixbuf.get(), 0x0a141e28);
  gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", nullptr, nullptr));
  std::vector<std::uint8_t> out(buffer, buffer + size);
  g_free(buffer);
  return out;
}

TEST(ImageDecode, PngFilesBecomeRgba) {
  auto image = platform::gtk::decode_image(png(3, 2));
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_EQ(image->width, 3u);
  EXPECT_EQ(image->height, 2u);
  ASSERT_EQ(image->rgba.size(), 24u);
  EXPECT_EQ(std::vector<std::uint8_t>(image->rgba.begin(), image->rgba.begin() + 4),
            (std::vector<std::uint8_t>{10, 20, 30, 40}));
}

TEST(ImageDecode, OtherFormatsDamagedAndHugeFilesAreRefused) {
  auto damaged = png(2, 2);
  damaged.resize(damaged.size() / 2);
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      {{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "neither PNG nor ICO"},
      {{}, "neither PNG nor ICO"},
      {damaged, "cannot be decoded"},
      {png(8193, 1), "larger than 8192 pixels"},
  };
  for (const auto& [bytes, error] : cases) {
    auto image = platform::gtk::decode_image(bytes);
    ASSERT_FALSE(image) << error;
    EXPECT_NE(image.error().message.find(error), std::string::npos) << image.error().message;
  }
}

TEST(Accelerator, TextsBecomeKeysAndModifiers) {
  struct Case {
    const char* text;
    guint key;
    GdkModifierType modifiers;
  };
  const Case cases[] = {
      {"CmdOrCtrl+Shift+Z", GDK_KEY_z, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
      {"Ctrl+Plus", GDK_KEY_plus, GDK_CONTROL_MASK},
      {"Ctrl++", GDK_KEY_plus, GDK_CONTROL_MASK},
      {"Alt+F4", GDK_KEY_F4, GDK_MOD1_MASK},
      {"ctrl+escape", GDK_KEY_Escape, GDK_CONTROL_MASK},
      {"Super+0", GDK_KEY_0, GDK_SUPER_MASK},
  };
  for (const auto& c : cases) {
    auto accel = parse_accelerator(c.text);
    ASSERT_TRUE(accel) << c.text;
    EXPECT_EQ(accel->key, c.key) << c.text;
    EXPECT_EQ(accel->modifiers, c.modifiers) << c.text;
  }
  for (const char* bad : {"", "Ctrl+", "Hyper+A", "Ctrl+NoSuchKey"}) EXPECT_FALSE(parse_accelerator(bad)) << bad;
}

}  // namespace
