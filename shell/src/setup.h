// The setup hook: runs once on the loop's first event and makes everything the user sees.
#pragma once

#include <string>
#include <string_view>

#include "platform/app.h"

namespace velvaro {

inline constexpr const char* kProductName = "Velvaro";
inline constexpr const char* kMainWindow = "main";
inline constexpr const char* kMainTray = "main-tray";

// "window.__VX_SERVER__ = <JSON string literal>;" directly followed by the title-bar script.
std::string initialization_script(std::string_view server_url);

// Configuration and AppState, the window main, the tray menu and icon, deep links and the background
// update task, in this order. Fails with the error of the window, a menu item, the menu or the tray.
platform::Status setup(platform::App& app);

}  // namespace velvaro
