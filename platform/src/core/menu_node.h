// The data behind MenuItem and Menu handles. Private to platform/; runtimes read it to render menus.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/menu.h"

namespace platform {

struct MenuItem::Node {
  enum class Kind { Plain, Check, Separator };
  Kind kind = Kind::Plain;
  std::string id;  // separators get a generated id
  std::weak_ptr<AppShared> app;

  // Guarded: changed from any thread, read by the runtime on the main thread.
  mutable std::mutex mutex;
  std::optional<std::string> accelerator;  // shown beside the text, e.g. "Ctrl+Plus"
  std::string text;
  bool enabled = true;
  bool checked = false;
};

struct Menu::Node {
  std::string id;
  std::vector<MenuEntry> entries;
};

}  // namespace platform
