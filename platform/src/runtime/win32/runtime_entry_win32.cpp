// The core asks for its runtime through this one function. Compiled into each program that links the
// Windows runtime (an interface source), so that a static link always finds it.
#include "runtime_win32.h"
#include "tray_balloon_win32.h"
#include "tray_balloon_windows.h"

namespace platform::detail {
std::unique_ptr<RuntimeBackend> create_runtime_backend() {
  // Where toasts are unavailable, the notification service falls back to this runtime's tray icon.
  services::set_tray_balloon_hook([](const services::TrayBalloon& balloon) {
    return win32::show_tray_balloon(balloon.title, balloon.body, balloon.silent);
  });
  return std::make_unique<win32::Win32Runtime>();
}
}  // namespace platform::detail
