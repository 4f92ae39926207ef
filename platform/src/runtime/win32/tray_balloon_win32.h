// A balloon notification from the program's tray icon, for the notification service's fallback
// where toasts are unavailable. Callable from any thread; it is shown on the main thread.
#pragma once

#include <string>

namespace platform::win32 {

// False when no runtime with a tray icon is running. `silent`: no sound.
bool show_tray_balloon(std::string title, std::string body, bool silent);

}  // namespace platform::win32
