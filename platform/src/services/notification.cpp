#include "notification_call.h"

namespace platform::services {

std::string sound_theme_name(std::string_view sound) {
  if (sound == "Default") return "message-new-instant";
  return std::string(sound);
}

NotifyCall notify_call(std::string_view app_name, std::string title, std::optional<std::string> body,
                       const std::optional<std::string>& sound) {
  NotifyCall call{std::string(app_name), std::move(title), std::move(body).value_or(""), std::nullopt};
  if (sound) call.sound_name = sound_theme_name(*sound);
  return call;
}

}  // namespace platform::services
