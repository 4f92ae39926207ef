// Popup menus (the tray's and the page's) built from the framework's menu items each time they open:
// plain, check and separator items with their current text, enabled state and check mark. The
// owner window receives the chosen item as WM_COMMAND; the ids are those of the last menu built.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menu_node.h"

namespace platform::win32 {

class MenuCommands {
 public:
  // A new popup menu (the caller destroys it); its item ids replace those of the menu before.
  HMENU build(const Menu& menu);
  // The id of the item behind a WM_COMMAND, its check mark flipped; none for an id not shown, a
  // separator or a disabled item.
  std::optional<std::string> activate(UINT command);

 private:
  std::vector<std::shared_ptr<MenuItem::Node>> nodes_;  // command id - 1
};

// Shows `menu` at `at` (screen coordinates) and returns when it closes; the choice arrives at `owner`.
void track_popup_menu(HWND owner, HMENU menu, POINT at, bool from_tray);

}  // namespace platform::win32
