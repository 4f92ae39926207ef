// A notification-area icon (Shell_NotifyIconW, version 4) with its tooltip, image and popup menu.
// Its messages arrive at the runtime's host window, which passes them to handle(); after Explorer
// restarts (TaskbarCreated) the icon is added again.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <optional>
#include <string>

#include "icon_win32.h"
#include "platform/menu.h"

namespace platform::win32 {

// The message the shell sends the host window for every tray icon.
inline constexpr UINT kTrayMessage = WM_APP + 2;

using TrayEventSink = std::function<void(const TrayIconEvent& event)>;
using TrayMenuShow = std::function<void(const Menu& menu, POINT at)>;

class TrayIcon {
 public:
  TrayIcon(HWND host, UINT uid, const TrayIconBuilder::Options& options, TrayEventSink on_event,
           TrayMenuShow show_menu);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  UINT uid() const { return uid_; }
  void set_tooltip(std::optional<std::string> tooltip);
  void set_icon(std::optional<Image> icon);
  void set_menu(std::optional<Menu> menu) { menu_ = std::move(menu); }
  // The shell's callback (version 4: the event in LOWORD(lparam), the anchor point in wparam).
  void handle(WPARAM wparam, LPARAM lparam);
  // Explorer came back: the icon is added anew.
  void add();
  // A balloon notification from the icon; false when the shell refuses it.
  bool balloon(const std::string& title, const std::string& body, bool silent);

 private:
  NOTIFYICONDATAW data(UINT flags) const;

  HWND host_;
  UINT uid_;
  std::string id_;
  std::optional<std::string> tooltip_;
  IconHandle icon_;
  std::optional<Menu> menu_;
  bool menu_on_left_click_;
  TrayEventSink on_event_;
  TrayMenuShow show_menu_;
  bool hovering_ = false;
};

}  // namespace platform::win32
