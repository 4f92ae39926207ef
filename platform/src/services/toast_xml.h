// The markup of a toast notification: the generic template with the title, the body when there is
// one, and the sound.
#pragma once

#include <optional>
#include <string>

namespace platform::services {

// "Default" is the system's default notification sound (ms-winsoundevent:Notification.Default);
// another name of letters, digits and dots names a system notification sound of that name; no sound
// makes the toast silent.
std::string toast_xml(const std::string& title, const std::optional<std::string>& body,
                      const std::optional<std::string>& sound);

}  // namespace platform::services
