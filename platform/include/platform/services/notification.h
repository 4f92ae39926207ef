// Desktop notifications. show() is fire and forget and callable from any thread; without a
// notification server the notification is dropped silently.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/app.h"

namespace platform {

struct Notification {
  std::string title;
  std::optional<std::string> body;   // absent: no body at all; "" is an empty body
  std::optional<std::string> sound;  // "Default": the desktop's default message sound
};

class Notifications : public Service {
 public:
  std::string name() const override { return "notification"; }
  virtual Status show(Notification notification) = 0;
  static std::unique_ptr<Notifications> create();
};

}  // namespace platform
