// What menu items and the tray icon do: one dispatch by item id for the tray menu and page menus,
// the tray click, the page zoom and launch at login.
#pragma once

#include <string_view>

#include "platform/app.h"
#include "platform/menu.h"

namespace velvaro {

inline constexpr const char* kWebsiteUrl = "https://velvaro.example";
inline constexpr double kZoomStep = 0.1;

// A zoom change: a step by a signed amount, or back to 1.0.
struct ZoomChange {
  enum class Kind { Step, Reset };
  Kind kind = Kind::Reset;
  double step = 0.0;
  static ZoomChange by(double amount) { return {Kind::Step, amount}; }
  static ZoomChange reset() { return {Kind::Reset, 0.0}; }
};

// The application-wide menu listener: passes the item id on to handle_menu_event.
void menu_event_callback(const platform::App& app, const platform::MenuEvent& event);
// Acts on the seventeen ids, matched exactly; any other id does nothing.
void handle_menu_event(const platform::App& app, std::string_view id);
// Brings the window forward when the left button is released over the icon; nothing else.
void tray_icon_callback(const platform::App& app, const platform::TrayIconEvent& event);
// Steps (clamped to 0.5..2.0) or resets the stored factor and applies it to main, every time.
void set_zoom(const platform::App& app, ZoomChange change);
// Flips launch at login; the check mark then shows what the service reports.
void toggle_autostart(const platform::App& app);

}  // namespace velvaro
