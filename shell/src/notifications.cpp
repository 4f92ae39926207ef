#include "notifications.h"

#include "platform/fatal.h"
#include "platform/services/notification.h"

namespace velvaro {

void show_notification(const platform::App& app, const std::string& title, std::optional<std::string> body) {
  auto* service = app.service<platform::Notifications>();
  if (service == nullptr) platform::fatal("the notification service is not registered");
  // Fire and forget: a notification that cannot be shown changes nothing for the caller.
  (void)service->show(platform::Notification{title, std::move(body), std::string("Default")});
}

}  // namespace velvaro
