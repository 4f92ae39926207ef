#include "tray_win32.h"

#include <shellapi.h>
#include <windowsx.h>

#include <cwchar>

#include "com_win32.h"

namespace platform::win32 {

namespace {
void copy_text(wchar_t* out, std::size_t capacity, const std::string& text) {
  std::wstring wide = widen(text);
  std::size_t n = std::min(wide.size(), capacity - 1);
  std::wmemcpy(out, wide.data(), n);
  out[n] = L'\0';
}
}  // namespace

TrayIcon::TrayIcon(HWND host, UINT uid, const TrayIconBuilder::Options& options, TrayEventSink on_event,
                   TrayMenuShow show_menu)
    : host_(host),
      uid_(uid),
      id_(options.id),
      tooltip_(options.tooltip),
      icon_(options.icon ? icon_from_image(*options.icon) : nullptr),
      menu_(options.menu),
      menu_on_left_click_(options.show_menu_on_left_click),
      on_event_(std::move(on_event)),
      show_menu_(std::move(show_menu)) {
  add();
}

TrayIcon::~TrayIcon() {
  NOTIFYICONDATAW nid = data(0);
  Shell_NotifyIconW(NIM_DELETE, &nid);
}

NOTIFYICONDATAW TrayIcon::data(UINT flags) const {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = host_;
  nid.uID = uid_;
  nid.uFlags = flags;
  return nid;
}

void TrayIcon::add() {
  NOTIFYICONDATAW nid = data(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP);
  nid.uCallbackMessage = kTrayMessage;
  nid.hIcon = icon_ ? icon_.get() : LoadIconW(nullptr, IDI_APPLICATION);
  copy_text(nid.szTip, std::size(nid.szTip), tooltip_.value_or(std::string()));
  Shell_NotifyIconW(NIM_ADD, &nid);
  nid.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &nid);
}

void TrayIcon::set_tooltip(std::optional<std::string> tooltip) {
  tooltip_ = std::move(tooltip);
  NOTIFYICONDATAW nid = data(NIF_TIP | NIF_SHOWTIP);
  copy_text(nid.szTip, std::size(nid.szTip), tooltip_.value_or(std::string()));
  Shell_NotifyIconW(NIM_MODIFY, &nid);
}

void TrayIcon::set_icon(std::optional<Image> icon) {
  icon_ = icon ? icon_from_image(*icon) : nullptr;
  NOTIFYICONDATAW nid = data(NIF_ICON);
  nid.hIcon = icon_ ? icon_.get() : LoadIconW(nullptr, IDI_APPLICATION);
  Shell_NotifyIconW(NIM_MODIFY, &nid);
}

bool TrayIcon::balloon(const std::string& title, const std::string& body, bool silent) {
  NOTIFYICONDATAW nid = data(NIF_INFO);
  copy_text(nid.szInfoTitle, std::size(nid.szInfoTitle), title);
  copy_text(nid.szInfo, std::size(nid.szInfo), body.empty() ? std::string(" ") : body);
  nid.dwInfoFlags = NIIF_INFO | (silent ? NIIF_NOSOUND : 0);
  return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

void TrayIcon::handle(WPARAM wparam, LPARAM lparam) {
  const UINT message = LOWORD(lparam);
  const POINT at{GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)};
  auto click = [&](TrayIconEvent::Kind kind, MouseButton button, ButtonState state) {
    TrayIconEvent event;
    event.kind = kind;
    event.id = id_;
    event.button = button;
    event.state = state;
    if (on_event_) on_event_(event);
  };
  auto pointer = [&](TrayIconEvent::Kind kind) {
    TrayIconEvent event;
    event.kind = kind;
    event.id = id_;
    if (on_event_) on_event_(event);
  };
  switch (message) {
    case WM_LBUTTONDOWN: click(TrayIconEvent::Kind::Click, MouseButton::Left, ButtonState::Down); break;
    case WM_LBUTTONUP:
      click(TrayIconEvent::Kind::Click, MouseButton::Left, ButtonState::Up);
      if (menu_on_left_click_ && menu_ && show_menu_) show_menu_(*menu_, at);
      break;
    case WM_RBUTTONDOWN: click(TrayIconEvent::Kind::Click, MouseButton::Right, ButtonState::Down); break;
    case WM_RBUTTONUP: click(TrayIconEvent::Kind::Click, MouseButton::Right, ButtonState::Up); break;
    case WM_MBUTTONDOWN: click(TrayIconEvent::Kind::Click, MouseButton::Middle, ButtonState::Down); break;
    case WM_MBUTTONUP: click(TrayIconEvent::Kind::Click, MouseButton::Middle, ButtonState::Up); break;
    case WM_LBUTTONDBLCLK: click(TrayIconEvent::Kind::DoubleClick, MouseButton::Left, ButtonState::Up); break;
    case WM_RBUTTONDBLCLK: click(TrayIconEvent::Kind::DoubleClick, MouseButton::Right, ButtonState::Up); break;
    case WM_MBUTTONDBLCLK: click(TrayIconEvent::Kind::DoubleClick, MouseButton::Middle, ButtonState::Up); break;
    case WM_CONTEXTMENU:
      // The right button released over the icon (or the menu key): the menu opens.
      if (menu_ && show_menu_) show_menu_(*menu_, at);
      break;
    case WM_MOUSEMOVE:
      if (!hovering_) pointer(TrayIconEvent::Kind::Enter);
      hovering_ = true;
      pointer(TrayIconEvent::Kind::Move);
      break;
    case NIN_POPUPCLOSE:
      if (hovering_) pointer(TrayIconEvent::Kind::Leave);
      hovering_ = false;
      break;
    default: break;
  }
}

}  // namespace platform::win32
