// Notifications on Windows: a toast under the program's application identity, else the tray
// icon's balloon.
#include <windows.h>
// shobjidl.h needs windows.h before it.
#include <shobjidl.h>

#include <memory>
#include <mutex>

#include "platform/services/notification.h"
#include "toast_winrt_windows.h"
#include "toast_xml.h"
#include "tray_balloon_windows.h"
#include "core/wide_text_windows.h"

namespace platform {

namespace {

class NotificationsWindows final : public Notifications {
 public:
  Status initialize(App& app) override {
    // The identifier is the AppUserModelID that the installer's Start-menu shortcut carries; toasts
    // are shown under it, and the process's windows group under it on the taskbar.
    auto id = detail::to_wide(app.context().config.identifier);
    if (!id || id->empty()) return fail("invalid application identifier for notifications");
    SetCurrentProcessExplicitAppUserModelID(id->c_str());
    std::lock_guard lock(mutex_);
    app_id_ = std::move(*id);
    return {};
  }

  Status show(Notification notification) override {
    std::wstring app_id;
    {
      std::lock_guard lock(mutex_);
      app_id = app_id_;
    }
    if (app_id.empty()) return fail("notifications are not initialized");
    auto xml =
        detail::to_wide(services::toast_xml(notification.title, notification.body, notification.sound));
    if (!xml) return fail("the notification is not valid text");
    switch (services::show_toast(app_id, *xml)) {
      case services::ToastOutcome::Shown:
        return {};
      case services::ToastOutcome::Declined:
        return fail("notifications are switched off for this program");
      case services::ToastOutcome::Unavailable:
        break;
    }
    services::TrayBalloon balloon{std::move(notification.title), std::move(notification.body).value_or(""),
                                  !notification.sound.has_value()};
    if (!services::show_tray_balloon(balloon)) return fail("no notification could be shown");
    return {};
  }

 private:
  std::mutex mutex_;
  std::wstring app_id_;
};

}  // namespace

std::unique_ptr<Notifications> Notifications::create() {
  return std::make_unique<NotificationsWindows>();
}

}  // namespace platform
