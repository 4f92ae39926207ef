// The mock runtime backend: an in-memory record of windows, trays and menus, and a log of every call.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "app_shared.h"
#include "menu_node.h"
#include "mock_async.h"
#include "platform_mock/mock.h"
#include "runtime_backend.h"

namespace platform_mock {

class MockBackend final : public platform::detail::RuntimeBackend, public MockRuntime {
 public:
  MockBackend();
  ~MockBackend() override;

  // Connects the backend to its app (once, from the build): the core's event handler and the
  // recorded process end.
  void attach(std::weak_ptr<platform::AppShared> app) override;
  // From the first runtime()/start() on, the ends of the process are recorded instead of carried
  // out. During the build they are real (a later start that hands over really exits with 0).
  void record_ends();
  platform::detail::RuntimeEvents* events() { return events_.get(); }
  std::shared_ptr<platform::AppShared> shared() const { return shared_.lock(); }
  void record_end(const platform::ProcessEnd& end);

  // ---- RuntimeBackend
  void post(std::function<void()> work) override;
  bool on_main_thread() const override;
  int run(platform::detail::RuntimeEvents& events, std::function<void()> on_ready) override;
  void quit(int code) override;
  platform::AsyncRuntime& async() override { return async_; }
  platform::Status create_window(const platform::WindowOptions& options) override;
  bool has_window(const std::string& label) const override;
  platform::Status show(const std::string& label) override;
  platform::Status unminimize(const std::string& label) override;
  platform::Status set_focus(const std::string& label) override;
  platform::Status minimize(const std::string& label) override;
  platform::Status toggle_maximize(const std::string& label) override;
  platform::Status close(const std::string& label) override;
  platform::Status start_dragging(const std::string& label) override;
  platform::Status request_user_attention(const std::string& label,
                                          std::optional<platform::AttentionKind> kind) override;
  platform::Status set_overlay_icon(const std::string& label, std::optional<platform::Image> icon) override;
  platform::Status eval(const std::string& label, const std::string& script) override;
  platform::Status set_zoom(const std::string& label, double factor) override;
  platform::Result<platform::detail::WindowGeometry> geometry(const std::string& label) const override;
  platform::Status set_geometry(const std::string& label, const platform::detail::WindowGeometry& geometry,
                                std::uint32_t flags) override;
  platform::Result<std::string> title(const std::string& label) const override;
  platform::Result<std::vector<std::string>> window_labels() const override;
  platform::Result<platform::detail::WindowTraits> window_traits(const std::string& label) const override;
  platform::Result<platform::detail::WindowFrame> window_frame(const std::string& label) const override;
  platform::Result<std::vector<platform::detail::MonitorInfo>> monitors() const override;
  platform::Result<std::optional<platform::detail::MonitorInfo>> current_monitor(
      const std::string& label) const override;
  platform::Result<platform::detail::PhysicalPoint> cursor_position() const override;
  platform::Result<platform::detail::Theme> theme(const std::string& label) const override;
  platform::Result<platform::detail::PhysicalRect> webview_bounds(const std::string& label) const override;
  platform::Status create_tray(const platform::TrayIconBuilder::Options& options) override;
  bool has_tray(const std::string& id) const override;
  platform::Status set_tray_tooltip(const std::string& id, std::optional<std::string> tooltip) override;
  platform::Status set_tray_icon(const std::string& id, std::optional<platform::Image> icon) override;
  platform::Status set_tray_menu(const std::string& id, std::optional<platform::Menu> menu) override;
  void menu_item_changed(const platform::MenuItem::Node& node) override;
  platform::Status popup_menu(const std::string& window_label, const platform::Menu& menu) override;
  platform::Status remove_tray(const std::string& id) override;
  platform::Status set_tray_title(const std::string& id, std::optional<std::string> title) override;
  platform::Status set_tray_visible(const std::string& id, bool visible) override;
  platform::Status set_tray_menu_on_left_click(const std::string& id, bool on) override;
  platform::Result<platform::Image> decode_image(const std::vector<std::uint8_t>& bytes) const override;
  platform::Status spawn_self(const std::vector<std::string>& args) override;

  // ---- MockRuntime
  std::size_t run_until_idle() override;
  void advance(std::chrono::steady_clock::duration d) override;
  std::chrono::steady_clock::time_point now() const override { return async_.now(); }
  std::size_t pending_timers() const override { return async_.pending_timers(); }
  void cancel_tasks() override { async_.cancel_all(); }
  const std::vector<Operation>& operations() const override { return operations_; }
  void clear_operations() override { operations_.clear(); }
  const WindowRecord* window(std::string_view label) const override;
  WindowRecord* window_mut(std::string_view label) override;
  DisplayRecord& display() override { return display_; }
  const TrayRecord* tray(std::string_view id) const override;
  std::optional<ExitRecord> exit_record() const override { return exit_; }
  void fail_spawn(std::optional<std::string> error) override { spawn_error_ = std::move(error); }
  std::shared_ptr<Answer> invoke(std::string window_label, std::string command, Json args,
                                 platform::CallerOrigin origin) override;
  std::shared_ptr<Answer> invoke_bytes(std::string window_label, std::string command,
                                       std::vector<std::uint8_t> bytes,
                                       platform::CallerOrigin origin) override;
  bool navigate(std::string_view window_label, std::string_view url) override;
  void request_new_window(std::string_view window_label, std::string_view url) override;
  std::optional<std::filesystem::path> download_requested(std::string_view window_label, std::string_view url,
                                                          std::filesystem::path proposed) override;
  void download_finished(std::string_view window_label, std::string_view url,
                         std::optional<std::filesystem::path> path, bool success) override;
  void activate_menu_item(std::string_view id) override;
  void tray_event(const platform::TrayIconEvent& event) override;
  void user_close_window(std::string_view label) override;

 private:
  void record(std::string kind, std::string target, Json detail = Json::object());
  platform::Status missing_window(const std::string& label) const;
  void destroy_window(const std::string& label);
  std::shared_ptr<Answer> send(std::string window_label, std::string command,
                               std::variant<Json, platform::Bytes> args, platform::CallerOrigin origin);
  // Runs an injection as the loop would: an end of the process stops it, then drains.
  template <class F>
  void inject(F&& f);
  std::shared_ptr<platform::MenuItem::Node> find_item(std::string_view id) const;

  std::thread::id main_thread_;
  std::weak_ptr<platform::AppShared> shared_;
  std::unique_ptr<platform::detail::RuntimeEvents> events_;
  MockAsync async_;

  mutable std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;

  std::vector<Operation> operations_;
  std::map<std::string, WindowRecord, std::less<>> windows_;
  std::map<std::string, TrayRecord, std::less<>> trays_;
  DisplayRecord display_;
  std::vector<platform::Menu> popped_up_;
  std::optional<ExitRecord> exit_;
  std::optional<std::string> spawn_error_;
  bool loop_ended_ = false;
};

}  // namespace platform_mock
