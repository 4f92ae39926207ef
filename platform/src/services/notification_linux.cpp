// Notifications on Linux: the freedesktop notification server over D-Bus.
#include <memory>
#include <mutex>

#include "notification_dbus_linux.h"
#include "platform/services/notification.h"

namespace platform {

namespace {

class NotificationsLinux final : public Notifications {
 public:
  Status initialize(App& app) override {
    std::lock_guard lock(mutex_);
    app_name_ = app.package_info().name;
    return {};
  }

  Status show(Notification notification) override {
    std::string app_name;
    {
      std::lock_guard lock(mutex_);
      app_name = app_name_;
    }
    return services::send_notify(services::notify_call(app_name, std::move(notification.title),
                                                       std::move(notification.body), notification.sound));
  }

 private:
  std::mutex mutex_;
  std::string app_name_;
};

}  // namespace

std::unique_ptr<Notifications> Notifications::create() { return std::make_unique<NotificationsLinux>(); }

}  // namespace platform
