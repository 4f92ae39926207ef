// Window state: restored when a window is created, saved at the loop's regular end.
#include <map>
#include <mutex>
#include <set>

#include "atomic_file.h"
#include "platform/services/window_state.h"
#include "window_geometry_access.h"
#include "window_state_file.h"

namespace platform {
namespace {

constexpr std::size_t kMaxStateFileBytes = 1024 * 1024;

services::SavedWindow to_saved(const detail::WindowGeometry& g) {
  return {g.x, g.y, g.width, g.height, g.maximized, g.visible, g.decorated, g.fullscreen};
}

detail::WindowGeometry to_geometry(const services::SavedWindow& s) {
  detail::WindowGeometry g;
  g.x = s.x;
  g.y = s.y;
  g.width = s.width;
  g.height = s.height;
  g.maximized = s.maximized;
  g.visible = s.visible;
  g.decorated = s.decorated;
  g.fullscreen = s.fullscreen;
  return g;
}

class WindowStateServiceImpl final : public WindowStateService {
 public:
  WindowStateServiceImpl(std::uint32_t flags, std::string filename)
      : flags_(flags & kStateAll), filename_(std::move(filename)) {}

  Status initialize(App& app) override {
    app_ = app.shared();
    auto dir = app.path().app_config_dir();
    // Without a configuration folder the windows simply open as on a first start.
    if (!dir) return {};
    file_ = *dir / filename_;
    if (auto text = services::read_small_file(file_, kMaxStateFileBytes))
      if (auto saved = services::decode_window_states(*text)) saved_ = std::move(*saved);
    return {};
  }

  void on_window_created(const App& app, const Window& window) override {
    std::lock_guard lock(mutex_);
    tracked_.insert(window.label());
    auto saved = saved_.find(window.label());
    if (saved != saved_.end())
      (void)services::apply_window_geometry(app, window.label(), to_geometry(saved->second), flags_);
    else
      remember(app, window.label());  // the first start's size, kept should it end maximized
  }

  void on_window_closing(const App& app, const Window& window) override {
    std::lock_guard lock(mutex_);
    remember(app, window.label());
    // A window on its way out may already be hidden; closing it is no wish to start it hidden.
    if (auto it = saved_.find(window.label()); it != saved_.end()) it->second.visible = true;
  }

  void on_exit(const App&) override { (void)save_window_state(); }

  Status save_window_state() override {
    auto shared = app_.lock();
    if (!shared) return fail("the application is gone");
    if (file_.empty()) return fail("no configuration folder for the window state");
    App app(shared);
    std::string text;
    {
      std::lock_guard lock(mutex_);
      // Windows still open report their state now; closed ones keep what on_window_closing took.
      for (const auto& label : tracked_) remember(app, label);
      text = services::encode_window_states(saved_);
    }
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    return services::write_file_atomically(file_, text);
  }

 private:
  // Takes the window's present state (mutex_ held). A maximized or fullscreen window reports the
  // screen's size; its own size and place stay those of its last normal state, so that it comes back
  // to them when the user leaves that state after the next start.
  void remember(const App& app, const std::string& label) {
    auto geometry = services::read_window_geometry(app, label);
    if (!geometry) return;
    auto now = to_saved(*geometry);
    auto before = saved_.find(label);
    if ((now.maximized || now.fullscreen) && before != saved_.end()) {
      now.x = before->second.x;
      now.y = before->second.y;
      now.width = before->second.width;
      now.height = before->second.height;
    }
    saved_[label] = now;
  }

  std::uint32_t flags_;
  std::string filename_;
  std::filesystem::path file_;
  std::weak_ptr<AppShared> app_;
  std::mutex mutex_;
  std::set<std::string> tracked_;
  services::SavedWindows saved_;
};

}  // namespace

std::unique_ptr<WindowStateService> WindowStateService::create(std::uint32_t flags, std::string filename) {
  return std::make_unique<WindowStateServiceImpl>(flags, std::move(filename));
}

}  // namespace platform
