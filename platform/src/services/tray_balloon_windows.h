// The tray icon's balloon, the notification of last resort where toasts are unavailable. The tray
// belongs to the Win32 runtime: it sets the hook while its icon exists; without a hook a balloon
// is simply not shown.
#pragma once

#include <functional>
#include <string>

namespace platform::services {

struct TrayBalloon {
  std::string title;  // UTF-8; the runtime shortens both texts to what the tray takes
  std::string body;
  bool silent = false;  // no sound was asked for
};

// Shows the balloon on the tray icon; false when there is no icon to show it on. Called from any
// thread.
using TrayBalloonHook = std::function<bool(const TrayBalloon&)>;

// Set by the runtime when its tray icon is added, cleared (an empty hook) when it goes.
void set_tray_balloon_hook(TrayBalloonHook hook);

// False without a hook, or when the hook could not show it.
bool show_tray_balloon(const TrayBalloon& balloon);

}  // namespace platform::services
