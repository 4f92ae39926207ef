#include "menu_win32.h"

#include "com_win32.h"

namespace platform::win32 {

HMENU MenuCommands::build(const Menu& menu) {
  nodes_.clear();
  HMENU handle = CreatePopupMenu();
  if (!handle) return nullptr;
  for (const MenuEntry& entry : menu.items()) {
    auto node = std::visit([](const auto& item) { return item.node(); }, entry);
    if (!node) continue;
    std::lock_guard lock(node->mutex);
    if (node->kind == MenuItem::Node::Kind::Separator) {
      AppendMenuW(handle, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    nodes_.push_back(node);
    UINT flags = MF_STRING | (node->enabled ? MF_ENABLED : MF_GRAYED);
    if (node->kind == MenuItem::Node::Kind::Check) flags |= node->checked ? MF_CHECKED : MF_UNCHECKED;
    // A lone "&" would underline the next letter.
    std::wstring text;
    for (wchar_t c : widen(node->text)) {
      text += c;
      if (c == L'&') text += L'&';
    }
    AppendMenuW(handle, flags, nodes_.size(), text.c_str());
  }
  return handle;
}

std::optional<std::string> MenuCommands::activate(UINT command) {
  if (command == 0 || command > nodes_.size()) return std::nullopt;
  MenuItem::Node& node = *nodes_[command - 1];
  std::lock_guard lock(node.mutex);
  if (!node.enabled) return std::nullopt;
  if (node.kind == MenuItem::Node::Kind::Check) node.checked = !node.checked;
  return node.id;
}

void track_popup_menu(HWND owner, HMENU menu, POINT at, bool from_tray) {
  // Without the foreground the menu would not close on a click elsewhere.
  SetForegroundWindow(owner);
  // From the tray it opens above and to the left of the pointer, as the shell's own menus do.
  UINT align = from_tray ? TPM_BOTTOMALIGN | TPM_RIGHTALIGN : TPM_TOPALIGN | TPM_LEFTALIGN;
  TrackPopupMenuEx(menu, TPM_RIGHTBUTTON | align, at.x, at.y, owner, nullptr);
  PostMessageW(owner, WM_NULL, 0, 0);
}

}  // namespace platform::win32
