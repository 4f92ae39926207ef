#include "window_win32.h"

#include <shobjidl.h>
#include <windowsx.h>

#include <cmath>

#include "guard_win32.h"
#include "platform/services/window_state.h"

namespace platform::win32 {

namespace {

UINT taskbar_button_created() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
  return message;
}

int round_px(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

void register_window_class() {
  static const bool done = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = NativeWindow::window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)done;
}

NativeWindow::NativeWindow(WindowHost& host, const WindowOptions& options, HICON icon, const std::string& start_uri)
    : host_(host), label_(options.label), decorated_(options.decorations), min_inner_(options.min_inner_size) {
  register_window_class();
  hwnd_ = CreateWindowExW(0, kWindowClass, widen(options.title).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                          CW_USEDEFAULT, round_px(options.width), round_px(options.height), nullptr, nullptr,
                          GetModuleHandleW(nullptr), this);
  if (!hwnd_) return;
  if (icon) {
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  // The frame changes with the decorations: recompute it before sizing.
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  set_inner_size(round_px(options.width), round_px(options.height));
  if (options.center) {
    RECT outer{};
    GetWindowRect(hwnd_, &outer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    int x = work.left + ((work.right - work.left) - (outer.right - outer.left)) / 2;
    int y = work.top + ((work.bottom - work.top) - (outer.bottom - outer.top)) / 2;
    SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  page_ = std::make_unique<PageView>(host_, hwnd_, options, start_uri);
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
}

NativeWindow::~NativeWindow() {
  page_.reset();
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(std::exchange(hwnd_, nullptr));
  }
}

LRESULT CALLBACK NativeWindow::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<NativeWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
  if (!self->hwnd_) self->hwnd_ = hwnd;
  return guarded("window message", LRESULT{0}, [&] { return self->handle(message, wparam, lparam); });
}

SIZE NativeWindow::frame_extra() const {
  if (IsIconic(hwnd_)) return frame_extra_;
  RECT outer{}, inner{};
  GetWindowRect(hwnd_, &outer);
  GetClientRect(hwnd_, &inner);
  SIZE extra{(outer.right - outer.left) - inner.right, (outer.bottom - outer.top) - inner.bottom};
  if (!IsZoomed(hwnd_)) frame_extra_ = extra;
  return extra;
}

void NativeWindow::set_inner_size(int width, int height) {
  SIZE extra = frame_extra();
  if (IsIconic(hwnd_)) {
    // Minimized: the size it comes back with.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(hwnd_, &placement)) return;
    placement.rcNormalPosition.right = placement.rcNormalPosition.left + width + extra.cx;
    placement.rcNormalPosition.bottom = placement.rcNormalPosition.top + height + extra.cy;
    placement.showCmd = SW_SHOWMINNOACTIVE;
    SetWindowPlacement(hwnd_, &placement);
    return;
  }
  SetWindowPos(hwnd_, nullptr, 0, 0, width + extra.cx, height + extra.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT NativeWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == taskbar_button_created()) {
    taskbar_button_ = true;
    apply_overlay();
    return 0;
  }
  switch (message) {
    case WM_NCCALCSIZE:
      if (wparam && !decorated_) {
        // No caption: the sizing frame stays at the sides and the bottom, the top edge is client.
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
        const LONG top = params->rgrc[0].top;
        DefWindowProcW(hwnd_, message, wparam, lparam);
        // A maximized window reaches past the screen by its frame: keep that part off screen.
        params->rgrc[0].top = IsZoomed(hwnd_) ? top + GetSystemMetrics(SM_CYSIZEFRAME) +
                                                     GetSystemMetrics(SM_CXPADDEDBORDER)
                                              : top;
        return 0;
      }
      break;
    case WM_GETMINMAXINFO:
      if (min_inner_ && hwnd_) {
        SIZE extra = frame_extra();
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize.x = round_px(min_inner_->first) + extra.cx;
        info->ptMinTrackSize.y = round_px(min_inner_->second) + extra.cy;
        return 0;
      }
      break;
    case WM_SIZE: {
      if (wparam == SIZE_RESTORED) frame_extra();  // remembered for when it is minimized
      if (page_) {
        RECT client{};
        GetClientRect(hwnd_, &client);
        page_->resize(client);
      }
      return 0;
    }
    case WM_SETFOCUS:
      if (page_) page_->focus();
      return 0;
    case WM_ACTIVATE:
      // The attention request is answered once the user turns to the window.
      if (LOWORD(wparam) != WA_INACTIVE) {
        FLASHWINFO flash{sizeof(FLASHWINFO), hwnd_, FLASHW_STOP, 0, 0};
        FlashWindowEx(&flash);
      }
      break;
    case WM_TIMER:
      if (wparam == kRecoveryTimer) {
        KillTimer(hwnd_, kRecoveryTimer);
        if (page_) page_->load_start_page();
        return 0;
      }
      break;
    case WM_CLOSE:
      // Reported while the window still answers queries, so its last geometry can be kept.
      guarded("window closing", [&] { host_.window_closing(label_); });
      DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY: {
      page_.reset();
      HWND gone = std::exchange(hwnd_, nullptr);
      SetWindowLongPtrW(gone, GWLP_USERDATA, 0);
      host_.window_gone(label_);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

void NativeWindow::show() { ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW); }
void NativeWindow::unminimize() {
  if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
}
void NativeWindow::focus() {
  // Windows gives the foreground only to the process that has it; the others get a flashing button.
  SetForegroundWindow(hwnd_);
  SetFocus(hwnd_);
}
void NativeWindow::minimize() { ShowWindow(hwnd_, SW_MINIMIZE); }
void NativeWindow::toggle_maximize() { ShowWindow(hwnd_, IsZoomed(hwnd_) ? SW_RESTORE : SW_MAXIMIZE); }

// Like a user's close: the window goes, and the runtime hears of it through WM_DESTROY.
void NativeWindow::close() { PostMessageW(hwnd_, WM_CLOSE, 0, 0); }

Status NativeWindow::start_dragging() {
  const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  if (!(GetAsyncKeyState(button) & 0x8000)) return fail("no mouse button is held on the window");
  POINT at{};
  GetCursorPos(&at);
  // The press went to the web view: the move loop starts as if it had hit a caption.
  ReleaseCapture();
  PostMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y));
  return {};
}

void NativeWindow::request_attention(std::optional<AttentionKind> kind) {
  FLASHWINFO flash{};
  flash.cbSize = sizeof flash;
  flash.hwnd = hwnd_;
  if (!kind) {
    flash.dwFlags = FLASHW_STOP;
  } else if (*kind == AttentionKind::Critical) {
    flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
  } else {
    // Informational: four flashes of the taskbar button, and none while the window is in front.
    if (GetForegroundWindow() == hwnd_) return;
    flash.dwFlags = FLASHW_TRAY;
    flash.uCount = 4;
  }
  FlashWindowEx(&flash);
}

Status NativeWindow::set_overlay(const std::optional<Image>& badge) {
  IconHandle icon;
  if (badge) {
    icon = icon_from_image(*badge);
    if (!icon) return fail("overlay icon: the image's size does not match its pixels");
  }
  overlay_ = badge;
  overlay_icon_ = std::move(icon);
  apply_overlay();
  return {};
}

void NativeWindow::apply_overlay() {
  // Before the taskbar has made the button there is nothing to draw on; it is set when it comes.
  if (!taskbar_button_ || !hwnd_) return;
  ComPtr<ITaskbarList3> taskbar;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              reinterpret_cast<void**>(taskbar.put()))) ||
      !taskbar || FAILED(taskbar->HrInit()))
    return;
  taskbar->SetOverlayIcon(hwnd_, overlay_icon_.get(), L"");
}

detail::WindowGeometry NativeWindow::geometry() const {
  detail::WindowGeometry g;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(hwnd_, &placement);
  RECT outer{}, inner{};
  GetWindowRect(hwnd_, &outer);
  GetClientRect(hwnd_, &inner);
  g.x = outer.left;
  g.y = outer.top;
  g.width = inner.right;
  g.height = inner.bottom;
  g.maximized = IsZoomed(hwnd_);
  g.minimized = IsIconic(hwnd_);
  if (g.minimized) {
    // A minimized window's rectangle is off screen: report where it comes back. That place is in
    // workspace coordinates, which start at the work area's corner rather than the monitor's.
    SIZE extra = frame_extra();
    const RECT& normal = placement.rcNormalPosition;
    POINT offset{0, 0};
    if (!(GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)) {
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      if (GetMonitorInfoW(MonitorFromRect(&normal, MONITOR_DEFAULTTONEAREST), &monitor))
        offset = POINT{monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top};
    }
    g.x = normal.left + offset.x;
    g.y = normal.top + offset.y;
    g.width = std::max<LONG>(0, (normal.right - normal.left) - extra.cx);
    g.height = std::max<LONG>(0, (normal.bottom - normal.top) - extra.cy);
  }
  g.visible = IsWindowVisible(hwnd_);
  g.decorated = decorated_;
  g.fullscreen = false;
  return g;
}

void NativeWindow::set_geometry(const detail::WindowGeometry& g, std::uint32_t flags) {
  if (flags & kStateDecorations) {
    decorated_ = g.decorated;
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  }
  if ((flags & kStateSize) && g.width > 0 && g.height > 0) set_inner_size(round_px(g.width), round_px(g.height));
  if (flags & kStatePosition)
    SetWindowPos(hwnd_, nullptr, g.x, g.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (flags & kStateMaximized) ShowWindow(hwnd_, g.maximized ? SW_MAXIMIZE : SW_RESTORE);
  if (flags & kStateVisible) ShowWindow(hwnd_, g.visible ? SW_SHOW : SW_HIDE);
}

std::string NativeWindow::title() const {
  int n = GetWindowTextLengthW(hwnd_);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  GetWindowTextW(hwnd_, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(n));
  return narrow(text);
}

}  // namespace platform::win32
