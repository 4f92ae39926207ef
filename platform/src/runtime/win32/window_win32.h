// A native window: a top-level window holding one PageView. Without decorations it has no caption
// but keeps the sizing frame, so it still resizes at its edges and snaps as Windows windows do.
// Sizes are in the system's logical pixels (the program declares no DPI awareness).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "icon_win32.h"
#include "platform/error.h"
#include "platform/image.h"
#include "runtime_backend.h"
#include "web_view_webview2.h"
#include "window_host_win32.h"

namespace platform::win32 {

inline constexpr const wchar_t* kWindowClass = L"VelvaroWindow";

class NativeWindow {
 public:
  // `icon` is the plain window icon (may be null); `start_uri` what the web view loads first.
  NativeWindow(WindowHost& host, const WindowOptions& options, HICON icon, const std::string& start_uri);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  const std::string& label() const { return label_; }
  HWND hwnd() const { return hwnd_; }
  PageView& page() { return *page_; }
  bool alive() const { return hwnd_ != nullptr; }

  void show();
  void unminimize();
  void focus();
  void minimize();
  void toggle_maximize();
  void close();
  Status start_dragging();
  void request_attention(std::optional<AttentionKind> kind);
  Status set_overlay(const std::optional<Image>& badge);
  detail::WindowGeometry geometry() const;
  void set_geometry(const detail::WindowGeometry& geometry, std::uint32_t flags);
  std::string title() const;

 // The class's window procedure.
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  // The frame's share of the outer size: the outer size is the inner size plus this. A minimized
  // window's rectangles show no frame: for it, the one last measured while the window was neither
  // minimized nor maximized, which is the frame of the restored window it comes back as.
  SIZE frame_extra() const;
  void set_inner_size(int width, int height);
  void apply_overlay();

  WindowHost& host_;
  std::string label_;
  HWND hwnd_ = nullptr;
  bool decorated_;
  std::optional<std::pair<double, double>> min_inner_;
  mutable SIZE frame_extra_{};  // the restored window's, last measured
  std::unique_ptr<PageView> page_;
  bool taskbar_button_ = false;  // the taskbar has made the button the overlay goes on
  std::optional<Image> overlay_;
  IconHandle overlay_icon_;
};

// Registers the window class once per process.
void register_window_class();


}  // namespace platform::win32
