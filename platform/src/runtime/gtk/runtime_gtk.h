// The Linux runtime: GTK's main loop on the main thread, native windows with WebKit web views, tray
// icons over D-Bus and popup menus. Implements the core's RuntimeBackend.
#pragma once

#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/context.h"
#include "popup_menu_gtk.h"
#include "runtime_backend.h"
#include "tray_gtk.h"
#include "web_context_webkitgtk.h"
#include "window_gtk.h"
#include "window_host_gtk.h"

namespace platform::gtk {

class GtkRuntime final : public detail::RuntimeBackend, public WindowHost {
 public:
  GtkRuntime();
  ~GtkRuntime() override;

  // Without an attached application (tests of the runtime alone): where local pages come from and
  // which page scripts every window gets.
  void use_assets(AssetLookup assets);
  void use_page_scripts(std::vector<std::string_view> scripts);

  void post(std::function<void()> work) override;
  bool on_main_thread() const override;
  int run(detail::RuntimeEvents& events, std::function<void()> on_ready) override;
  void quit(int code) override;
  AsyncRuntime& async() override;
  void attach(std::weak_ptr<AppShared> app) override;
  Status started() const override;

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
  Result<std::vector<std::string>> window_labels() const override;
  Result<detail::WindowTraits> window_traits(const std::string& label) const override;
  Result<detail::WindowFrame> window_frame(const std::string& label) const override;
  Result<std::vector<detail::MonitorInfo>> monitors() const override;
  Result<std::optional<detail::MonitorInfo>> current_monitor(const std::string& label) const override;
  Result<detail::PhysicalPoint> cursor_position() const override;
  Result<detail::Theme> theme(const std::string& label) const override;
  Result<detail::PhysicalRect> webview_bounds(const std::string& label) const override;

  Status create_tray(const TrayIconBuilder::Options& options) override;
  bool has_tray(const std::string& id) const override;
  Status set_tray_tooltip(const std::string& id, std::optional<std::string> tooltip) override;
  Status set_tray_icon(const std::string& id, std::optional<Image> icon) override;
  Status set_tray_menu(const std::string& id, std::optional<Menu> menu) override;
  void menu_item_changed(const MenuItem::Node& node) override;
  Status popup_menu(const std::string& window_label, const Menu& menu) override;
  Status remove_tray(const std::string& id) override;
  Status set_tray_title(const std::string& id, std::optional<std::string> title) override;
  Status set_tray_visible(const std::string& id, bool visible) override;
  Status set_tray_menu_on_left_click(const std::string& id, bool on) override;

  Result<Image> decode_image(const std::vector<std::uint8_t>& bytes) const override;

  Status spawn_self(const std::vector<std::string>& args) override;

  // The native window (tests read its widgets); null when there is none.
  NativeWindow* native_window(const std::string& label) const;

 private:
  // WindowHost
  detail::RuntimeEvents* events() override { return events_; }
  void window_gone(const std::string& label) override;
  void window_closing(const std::string& label) override { if (events_) events_->on_window_closing(label); }
  std::optional<Window> window_handle(const std::string& label) override;
  const std::vector<std::string_view>& page_scripts() const override { return page_scripts_; }

  Result<NativeWindow*> find(const std::string& label) const;
  Result<TrayItem*> find_tray(const std::string& id) const;
  WebContext& web_context();
  void menu_activated(const std::string& id);
  // Runs `work` once the loop has nothing more urgent: after the windows' drawing and their pages' messages.
  void when_idle(std::function<void()> work);

  std::thread::id main_thread_;
  bool display_ok_ = false;
  GMainLoop* loop_ = nullptr;
  int exit_code_ = 0;
  bool quit_requested_ = false;
  bool running_ = false;
  detail::RuntimeEvents* events_ = nullptr;
  std::weak_ptr<AppShared> app_;
  AssetLookup assets_;
  std::vector<std::string_view> page_scripts_;
  GObjectPtr<GdkPixbuf> window_icon_;
  std::unique_ptr<WebContext> web_context_;
  std::map<std::string, std::unique_ptr<NativeWindow>> windows_;
  std::map<std::string, std::unique_ptr<TrayItem>> trays_;
  int next_tray_index_ = 1;
  std::unique_ptr<PopupMenu> popup_;
  std::once_flag async_once_;
  std::unique_ptr<AsyncRuntime> async_;
};

}  // namespace platform::gtk
