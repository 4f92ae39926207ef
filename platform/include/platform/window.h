// Windows hosting the system web view. A Window is a handle by label: copyable, usable from any
// thread (calls from other threads are carried out on the main thread; their result is then the
// outcome of posting). Operations on a window that no longer exists fail with an Error.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/error.h"
#include "platform/image.h"
#include "platform/url.h"

namespace platform {

class App;
class WindowBackend;

// Where a window's web view starts: a page of the program's own assets ("index.html"), or a URL.
struct LocalPage {
  std::string path;
};
using WindowPage = std::variant<LocalPage, Url>;

enum class AttentionKind { Informational, Critical };

// Download events, as the download hook receives them.
struct DownloadRequested {
  Url url;
  std::filesystem::path destination;  // proposed by the web view; the hook may replace it
  // Set by a hook that created `destination` empty for this download: the runtime writes into that
  // file, the one file it ever replaces, and removes it again when the download fails.
  bool destination_created = false;
};
struct DownloadFinished {
  Url url;
  std::optional<std::filesystem::path> path;
  bool success = false;
};
using DownloadEvent = std::variant<DownloadRequested, DownloadFinished>;

class Window;

// Hooks run on the main thread. Navigation: true lets the web view go there. New window: the
// framework never creates a second window; the hook only observes (and may hand the URL elsewhere).
// Download: for DownloadRequested, true lets the download go ahead into `destination` as left by the
// hook (an existing file is never overwritten by the runtime), false cancels it.
using NavigationHook = std::function<bool(const Url&)>;
using NewWindowHook = std::function<void(const Url&)>;
using DownloadHook = std::function<bool(const Window&, DownloadEvent&)>;

struct WindowOptions {
  std::string label;
  WindowPage page = LocalPage{"index.html"};
  std::string title;
  double width = 800, height = 600;  // inner size, logical pixels
  std::optional<std::pair<double, double>> min_inner_size;
  bool center = false;
  bool decorations = true;
  std::string initialization_script;  // runs at document start, top-level document only
  NavigationHook on_navigation;
  NewWindowHook on_new_window;
  DownloadHook on_download;
};

class Window {
 public:
  const std::string& label() const { return label_; }

  Status show() const;
  Status unminimize() const;
  Status set_focus() const;
  Status minimize() const;
  Status toggle_maximize() const;
  Status close() const;
  Status start_dragging() const;
  Status request_user_attention(std::optional<AttentionKind> kind) const;
  Status set_overlay_icon(std::optional<Image> icon) const;  // none removes it
  Status eval(std::string script) const;
  Status set_zoom(double factor) const;  // 1.0 = 100 %

  // Queries (main thread; the runtime answers from its own record of the window).
  Result<std::pair<double, double>> inner_size() const;  // logical pixels
  Result<bool> is_maximized() const;
  Result<bool> is_minimized() const;
  Result<bool> is_visible() const;
  Result<bool> is_decorated() const;
  Result<std::string> title() const;

  Window(App app, std::string label);

 private:
  std::shared_ptr<struct AppShared> app_;
  std::string label_;
};

// The window builder: WindowBuilder(app, "main", LocalPage{"index.html"}).title(...)...build().
class WindowBuilder {
 public:
  WindowBuilder(const App& app, std::string label, WindowPage page);
  WindowBuilder& title(std::string t);
  WindowBuilder& inner_size(double w, double h);
  WindowBuilder& min_inner_size(double w, double h);
  WindowBuilder& center();
  WindowBuilder& decorations(bool on);
  WindowBuilder& initialization_script(std::string script);
  WindowBuilder& on_navigation(NavigationHook hook);
  WindowBuilder& on_new_window(NewWindowHook hook);
  WindowBuilder& on_download(DownloadHook hook);
  // Main thread only. Fails when the label is taken or the runtime cannot create the window. Each
  // service's on_window_created runs right after (the window-state service restores the window).
  Result<Window> build();

 private:
  std::shared_ptr<struct AppShared> app_;
  WindowOptions options_;
};

}  // namespace platform
