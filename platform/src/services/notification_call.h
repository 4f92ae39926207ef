// What a notification becomes on the desktop's notification server.
#pragma once

#include <optional>
#include <string>
#include <string_view>


namespace platform::services {

struct NotifyCall {
  std::string app_name;
  std::string summary;
  std::string body;                       // an absent body goes out as "": the protocol has no "none"
  std::optional<std::string> sound_name;  // the "sound-name" hint, only when a sound was asked for
  bool operator==(const NotifyCall&) const = default;
};

// "Default" is the desktop's default message sound: the sound theme's "message-new-instant" (the
// freedesktop sound naming for a newly received message). Other names are theme names.
std::string sound_theme_name(std::string_view sound);

NotifyCall notify_call(std::string_view app_name, std::string title, std::optional<std::string> body,
                       const std::optional<std::string>& sound);

}  // namespace platform::services
