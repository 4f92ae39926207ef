// A window's web view: the controller inside the native window, the document scripts (top-level
// document only), the page bridge, the navigation, new-window and download decisions, the local
// scheme, recovery after a crashed web process, script evaluation and zoom. The controller comes
// later than the window; what is asked of it before then is kept and done once it is there.
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "com_win32.h"
#include "crash_recovery.h"
#include "platform/window.h"
#include "webview2_com.h"
#include "window_host_win32.h"

namespace platform::win32 {

// The timer (on the window) of a delayed recovery.
inline constexpr UINT_PTR kRecoveryTimer = 0x5657;

class PageView {
 public:
  PageView(WindowHost& host, HWND parent, const WindowOptions& options, std::string start_uri);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  const std::string& label() const { return label_; }
  bool ready() const { return static_cast<bool>(view_); }

  void resize(const RECT& bounds);
  void eval(const std::string& script);
  void set_zoom(double factor);
  void focus();
  // When the window's kRecoveryTimer fires: the start page again, after the pause that followed an
  // end of the web process.
  void load_start_page();

 private:
  void attach(wv2::ICoreWebView2Environment* environment);
  void controller_ready(ComPtr<wv2::ICoreWebView2Controller> controller);
  void add_handlers();
  void handle_message(wv2::ICoreWebView2WebMessageReceivedEventArgs* args);
  void handle_resource(wv2::ICoreWebView2WebResourceRequestedEventArgs* args);
  void handle_process_failed(wv2::ICoreWebView2ProcessFailedEventArgs* args);
  // The start page again after the render process ended: at once, or when kRecoveryTimer fires.
  void recover();
  // The top-level document is replaced, or gone with its process: the core drops its listeners.
  void document_changed();
  void reply(std::uint64_t id, bool ok, const Json& value);

  WindowHost& host_;
  HWND parent_;
  std::string label_;
  std::string token_;
  std::string start_uri_;
  std::vector<std::string> scripts_;
  NavigationHook on_navigation_;
  NewWindowHook on_new_window_;
  DownloadHook on_download_;
  ComPtr<wv2::ICoreWebView2Environment> environment_;
  ComPtr<wv2::ICoreWebView2Controller> controller_;
  ComPtr<wv2::ICoreWebView2> view_;
  // Kept until the controller exists.
  std::vector<std::string> pending_scripts_;
  double zoom_ = 1.0;
  RECT bounds_{};
  detail::CrashBackoff crash_backoff_;
  // Shared with callbacks that may run after this view is gone.
  std::shared_ptr<PageView*> self_;
};

// Follows one download of a window's view: the hook picks the destination, an existing file is never
// overwritten, and the end is reported once (defined with the download handling).
void follow_download(WindowHost& host, const std::string& label, const DownloadHook& hook,
                     wv2::ICoreWebView2DownloadStartingEventArgs* args);

// Answers a request of the framework's local scheme from the embedded assets.
void serve_local_request(WindowHost& host, wv2::ICoreWebView2Environment* environment,
                         wv2::ICoreWebView2WebResourceRequestedEventArgs* args);

}  // namespace platform::win32
