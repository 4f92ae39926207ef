// The shell's one managed record. Registered by the setup hook before the window exists; each
// mutable member sits behind its own lock, and no code holds two of them at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/menu.h"
#include "platform/state.h"

namespace velvaro {

inline constexpr double kZoomMin = 0.5;
inline constexpr double kZoomMax = 2.0;

struct AppState {
  std::string server_url;  // the server URL itself (not its origin); fixed after start
  platform::Guarded<std::optional<std::string>> workspace;
  platform::Guarded<std::vector<platform::MenuItem>> restart_items;
  platform::Guarded<std::optional<platform::CheckMenuItem>> autostart_item;
  platform::Guarded<double> zoom{1.0};
};

}  // namespace velvaro
