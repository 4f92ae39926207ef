// Remembers windows' size, position and state in a file in the configuration folder; restores them
// when a window is created and saves them at the loop's regular end (atomically).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/app.h"

namespace platform {

enum StateFlags : std::uint32_t {
  kStateSize = 1,
  kStatePosition = 2,
  kStateMaximized = 4,
  kStateVisible = 8,
  kStateDecorations = 16,
  kStateFullscreen = 32,
  kStateAll = 63,
};

class WindowStateService : public Service {
 public:
  std::string name() const override { return "window-state"; }
  virtual Status save_window_state() = 0;
  static std::unique_ptr<WindowStateService> create(std::uint32_t flags, std::string filename);
};

}  // namespace platform
