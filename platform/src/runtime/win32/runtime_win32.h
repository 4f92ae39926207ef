// The Windows runtime: the message loop on the main thread, native windows with WebView2 web views,
// tray icons through the shell's notification area and popup menus. Implements the core's
// RuntimeBackend.
#pragma once

#include <windows.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "com_win32.h"
#include "icon_win32.h"
#include "menu_win32.h"
#include "platform/context.h"
#include "runtime_backend.h"
#include "tray_win32.h"
#include "webview2_com.h"
#include "window_host_win32.h"
#include "window_win32.h"

namespace platform::win32 {

using AssetLookup = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view key)>;

class Win32Runtime final : public detail::RuntimeBackend, public WindowHost {
 public:
  Win32Runtime();
  ~Win32Runtime() override;

  // Without an attached application (tests of the runtime alone).
  void use_assets(AssetLookup assets) { assets_ = std::move(assets); }
  void use_page_scripts(std::vector<std::string_view> scripts) { page_scripts_ = std::move(scripts); }

  void post(std::function<void()> work) override;
  bool on_main_thread() const override;
  int run(detail::RuntimeEvents& events, std::function<void()> on_ready) override;
  void quit(int code) override;
  AsyncRuntime& async() override;
  void attach(std::weak_ptr<AppShared> app) override;

  Status create_window(const WindowOptions& options) override;
  bool has_window(const std::string& label) const override;
  Status show(const std::string& label) override;
  Status unminimize(const std::string& label) override;
  Status set_focus(const std::string& label) override;
  Status minimize(const std::string& label) override;
  Status toggle_maximize(const std::string& label) override;
  Status close(const std::string& label) override;
  Status start_dragging(const std::string& label) override;
  Status request_user_attention(const std::string& label, std::optional<AttentionKind> kind) override;
  Status set_overlay_icon(const std::string& label, std::optional<Image> icon) override;
  Status eval(const std::string& label, const std::string& script) override;
  Status set_zoom(const std::string& label, double factor) override;
  Result<detail::WindowGeometry> geometry(const std::string& label) const override;
  Status set_geometry(const std::string& label, const detail::WindowGeometry& geometry, std::uint32_t flags) override;
  Result<std::string> title(const std::string& label) const override;

  Status create_tray(const TrayIconBuilder::Options& options) override;
  bool has_tray(const std::string& id) const override;
  Status set_tray_tooltip(const std::string& id, std::optional<std::string> tooltip) override;
  Status set_tray_icon(const std::string& id, std::optional<Image> icon) override;
  Status set_tray_menu(const std::string& id, std::optional<Menu> menu) override;
  void menu_item_changed(const MenuItem::Node& node) override;
  Status popup_menu(const std::string& window_label, const Menu& menu) override;

  Status spawn_self(const std::vector<std::string>& args) override;

  // A balloon from the first tray icon (main thread); false without one.
  bool balloon(const std::string& title, const std::string& body, bool silent);

 private:
  // WindowHost
  detail::RuntimeEvents* events() override { return events_; }
  void window_gone(const std::string& label) override;
  void window_closing(const std::string& label) override {
    if (events_) events_->on_window_closing(label);
  }
  std::optional<Window> window_handle(const std::string& label) override;
  const std::vector<std::string_view>& page_scripts() const override { return page_scripts_; }
  std::optional<std::vector<std::uint8_t>> asset(std::string_view key) override {
    return assets_ ? assets_(key) : std::nullopt;
  }
  void with_environment(std::function<void(wv2::ICoreWebView2Environment*)> ready) override;
  void environment_lost() override;

  static LRESULT CALLBACK host_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle_host(UINT message, WPARAM wparam, LPARAM lparam);
  void run_posted();
  void environment_done(HRESULT hr, ComPtr<wv2::ICoreWebView2Environment> environment);
  std::filesystem::path user_data_folder() const;
  NativeWindow* native_window(const std::string& label) const;
  Result<NativeWindow*> find(const std::string& label) const;
  Result<TrayIcon*> find_tray(const std::string& id) const;
  void show_menu(const Menu& menu, POINT at, bool from_tray);

  std::thread::id main_thread_;
  bool com_ready_ = false;
  HWND host_ = nullptr;  // hidden: posted work, tray messages, menu commands, Explorer restarts
  int exit_code_ = 0;
  bool quit_requested_ = false;
  bool running_ = false;
  detail::RuntimeEvents* events_ = nullptr;
  std::weak_ptr<AppShared> app_;
  std::string identifier_ = "velvaro";
  AssetLookup assets_;
  std::vector<std::string_view> page_scripts_;
  std::optional<Image> window_icon_image_;
  IconHandle window_icon_;

  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;

  std::optional<std::filesystem::path> client_dll_;
  enum class EnvState { None, Creating, Ready, Failed } env_state_ = EnvState::None;
  ComPtr<wv2::ICoreWebView2Environment> environment_;
  std::vector<std::function<void(wv2::ICoreWebView2Environment*)>> env_waiters_;

  std::map<std::string, std::unique_ptr<NativeWindow>> windows_;
  std::map<std::string, std::unique_ptr<TrayIcon>> trays_;
  UINT next_tray_uid_ = 1;
  MenuCommands menu_commands_;
  std::once_flag async_once_;
  std::unique_ptr<AsyncRuntime> async_;
};

}  // namespace platform::win32
