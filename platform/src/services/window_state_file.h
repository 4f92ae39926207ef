// The window-state file: each window's last size, position and state by label.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>


namespace platform::services {

// What is kept of one window (outer position in physical pixels, inner size in logical pixels).
struct SavedWindow {
  int x = 0, y = 0;
  double width = 0, height = 0;
  bool maximized = false, visible = true, decorated = true, fullscreen = false;
  bool operator==(const SavedWindow&) const = default;
};

using SavedWindows = std::map<std::string, SavedWindow>;

std::string encode_window_states(const SavedWindows& windows);

// None for anything but a whole file of this program's format: a corrupt, truncated or foreign file
// is ignored as a whole, and the windows open as on a first start.
std::optional<SavedWindows> decode_window_states(std::string_view text);

}  // namespace platform::services
