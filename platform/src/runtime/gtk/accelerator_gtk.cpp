#include "accelerator_gtk.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace platform::gtk {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<GdkModifierType> modifier(const std::string& name) {
  static const std::array<std::pair<std::string_view, GdkModifierType>, 11> kModifiers = {{
      {"cmdorctrl", GDK_CONTROL_MASK},
      {"commandorcontrol", GDK_CONTROL_MASK},
      {"ctrl", GDK_CONTROL_MASK},
      {"control", GDK_CONTROL_MASK},
      {"cmd", GDK_SUPER_MASK},
      {"command", GDK_SUPER_MASK},
      {"super", GDK_SUPER_MASK},
      {"meta", GDK_META_MASK},
      {"alt", GDK_MOD1_MASK},
      {"option", GDK_MOD1_MASK},
      {"shift", GDK_SHIFT_MASK},
  }};
  for (const auto& [n, m] : kModifiers)
    if (n == name) return m;
  return std::nullopt;
}

guint key(std::string_view name) {
  static const std::array<std::pair<std::string_view, std::string_view>, 8> kAliases = {{
      {"plus", "plus"},
      {"minus", "minus"},
      {"=", "equal"},
      {"-", "minus"},
      {"esc", "Escape"},
      {"enter", "Return"},
      {"del", "Delete"},
      {"space", "space"},
  }};
  auto l = lower(name);
  for (const auto& [alias, gdk_name] : kAliases)
    if (alias == l) return gdk_keyval_from_name(std::string(gdk_name).c_str());
  if (name.size() == 1) return gdk_unicode_to_keyval(static_cast<unsigned char>(l[0]));
  guint k = gdk_keyval_from_name(std::string(name).c_str());
  if (k == GDK_KEY_VoidSymbol && !l.empty()) {
    // "escape", "pageup": GDK's names are capitalised.
    std::string cap = l;
    cap[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cap[0])));
    k = gdk_keyval_from_name(cap.c_str());
  }
  return k == GDK_KEY_VoidSymbol ? 0 : k;
}

}  // namespace

std::optional<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator out;
  while (!text.empty()) {
    auto plus = text.find('+', 1);  // a lone "+" key is a key, not a separator
    std::string_view part = text.substr(0, plus);
    text = plus == std::string_view::npos ? std::string_view() : text.substr(plus + 1);
    if (text.empty()) {
      out.key = key(part);
    } else if (auto m = modifier(lower(part))) {
      out.modifiers = GdkModifierType(out.modifiers | *m);
    } else {
      return std::nullopt;
    }
  }
  if (out.key == 0) return std::nullopt;
  return out;
}

}  // namespace platform::gtk
