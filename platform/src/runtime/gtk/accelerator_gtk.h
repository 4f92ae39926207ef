// Menu accelerators as pages write them ("CmdOrCtrl+Shift+Z", "Alt+F4", "Ctrl+Plus") turned into a
// GDK key and modifiers, to be shown beside a menu item's text.
#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <string_view>

namespace platform::gtk {

struct Accelerator {
  guint key = 0;
  GdkModifierType modifiers = GdkModifierType(0);
};

// None for a text that names no key.
std::optional<Accelerator> parse_accelerator(std::string_view text);

}  // namespace platform::gtk
