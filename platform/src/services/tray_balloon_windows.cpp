#include "tray_balloon_windows.h"

#include <mutex>

namespace platform::services {
namespace {

std::mutex hook_mutex;
TrayBalloonHook balloon_hook;

}  // namespace

void set_tray_balloon_hook(TrayBalloonHook hook) {
  std::lock_guard lock(hook_mutex);
  balloon_hook = std::move(hook);
}

bool show_tray_balloon(const TrayBalloon& balloon) {
  TrayBalloonHook hook;
  {
    std::lock_guard lock(hook_mutex);
    hook = balloon_hook;
  }
  // Called outside the lock: the runtime may set or clear the hook from within.
  return hook && hook(balloon);
}

}  // namespace platform::services
