// The seam between the framework's core and a runtime (GTK or the test mock). Private to platform/.
//
// The core owns the application (registrations, context, managed state, services, the access check
// and the command pipeline, event routing); a runtime owns the loop, the native windows, web views,
// menus and tray, and reports what happens through RuntimeEvents. Every RuntimeBackend method except
// post() and on_main_thread() is called on the main thread only; the core posts calls from other
// threads. Every RuntimeEvents method is called on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async.h"
#include "platform/command.h"
#include "platform/error.h"
#include "platform/image.h"
#include "platform/menu.h"
#include "platform/window.h"

namespace platform {
struct AppShared;
}

namespace platform::detail {

// The page side of events: to deliver an event to a window's page the core evaluates
//   window.__DESKTOP__ && window.__DESKTOP__.__deliver(<json {"event": name, "payload": value}>)
// in its top-level document; the page API object (platform/page/api.js) dispatches it to the
// listeners registered with __DESKTOP__.event.listen().
std::string event_delivery_script(std::string_view event, const Json& payload);

// What a runtime reports to the core.
class RuntimeEvents {
 public:
  virtual ~RuntimeEvents() = default;
  // A page called a command. The runtime fills caller (window label, web-view label = window label,
  // origin: local for the framework's own scheme, else the calling document's URL). The core answers
  // through invoke.responder, possibly later.
  virtual void on_invoke(Invoke invoke) = 0;
  virtual void on_menu_item_activated(const std::string& id) = 0;
  // A check item activated by the user: the runtime has already flipped its mark.
  virtual void on_tray_event(const TrayIconEvent& event) = 0;
  // The native window is gone (closed by the user, by close(), or destroyed).
  virtual void on_window_destroyed(const std::string& label) = 0;
  virtual void on_window_closing(const std::string& label) { (void)label; }
  // The window's top-level document was replaced by another one: the page listeners registered by
  // the earlier document are dropped, so nothing meant for it reaches the next.
  virtual void on_document_changed(const std::string& label) { (void)label; }
};

struct WindowGeometry {
  int x = 0, y = 0;           // outer position, physical pixels
  double width = 0, height = 0;  // inner size, logical pixels
  bool maximized = false, minimized = false, visible = true, decorated = true, fullscreen = false;
};

// Positions and sizes in physical pixels, as the window module reports them.
struct PhysicalPoint {
  int x = 0, y = 0;
};
struct PhysicalRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// A window's frame: its client area (inner) and the area with the window manager's decorations
// (outer), on the screen.
struct WindowFrame {
  PhysicalRect inner, outer;
};

// What a window is beyond its geometry, as the toolkit and the window manager report it.
struct WindowTraits {
  bool focused = false, always_on_top = false, resizable = true, closable = true, minimizable = true,
       maximizable = true, enabled = true;
  double scale_factor = 1.0;
};

struct MonitorInfo {
  std::optional<std::string> name;
  PhysicalRect area, work_area;  // the work area leaves out panels and docks
  double scale_factor = 1.0;
  bool primary = false;
};

enum class Theme { Light, Dark };

// The error of an operation that a runtime does not implement (the defaults below).
inline std::unexpected<Error> not_supported_by_runtime(std::string_view operation) {
  return fail(std::string(operation) + " is not supported by this runtime");
}

class RuntimeBackend {
 public:
  virtual ~RuntimeBackend() = default;

  // ---- loop (post and on_main_thread: any thread)
  virtual void post(std::function<void()> work) = 0;
  virtual bool on_main_thread() const = 0;
  // Runs the loop on this thread: calls on_ready first (before any other event), then dispatches until
  // quit() or the last window is gone; returns the exit code.
  virtual int run(RuntimeEvents& events, std::function<void()> on_ready) = 0;
  virtual void quit(int code) = 0;
  virtual AsyncRuntime& async() = 0;

  // ---- the application: handed over once by the build, right after the backend is created and
  // before any window exists. A runtime takes from it the context (the assets it serves on its local
  // scheme, the page scripts it puts ahead of each window's initialization script) and the handle that
  // hooks receive (Window). Weak: the application owns the backend.
  virtual void attach(std::weak_ptr<AppShared> app) { (void)app; }
  // Whether the runtime came up (its display, its loop); asked by the build before any service
  // initializes, so that a runtime that cannot work stops the start-up there.
  virtual Status started() const { return {}; }

  // ---- windows (hooks in the options are called by the runtime on the main thread)
  virtual Status create_window(const WindowOptions& options) = 0;
  virtual bool has_window(const std::string& label) const = 0;
  virtual Status show(const std::string& label) = 0;
  virtual Status unminimize(const std::string& label) = 0;
  virtual Status set_focus(const std::string& label) = 0;
  virtual Status minimize(const std::string& label) = 0;
  virtual Status toggle_maximize(const std::string& label) = 0;
  virtual Status close(const std::string& label) = 0;
  virtual Status start_dragging(const std::string& label) = 0;
  virtual Status request_user_attention(const std::string& label, std::optional<AttentionKind> kind) = 0;
  virtual Status set_overlay_icon(const std::string& label, std::optional<Image> icon) = 0;
  virtual Status eval(const std::string& label, const std::string& script) = 0;
  virtual Status set_zoom(const std::string& label, double factor) = 0;
  virtual Result<WindowGeometry> geometry(const std::string& label) const = 0;
  virtual Status set_geometry(const std::string& label, const WindowGeometry& geometry, std::uint32_t flags) = 0;
  virtual Result<std::string> title(const std::string& label) const = 0;

  // ---- what the page's window and web-view modules ask; each default answers that the runtime does
  // not support it, so a runtime can grow into them one by one.
  virtual Result<std::vector<std::string>> window_labels() const {
    return not_supported_by_runtime("listing windows");
  }
  virtual Result<WindowTraits> window_traits(const std::string& label) const {
    (void)label;
    return not_supported_by_runtime("window traits (focus, always on top, resizable, scale)");
  }
  virtual Result<WindowFrame> window_frame(const std::string& label) const {
    (void)label;
    return not_supported_by_runtime("window positions and sizes");
  }
  virtual Result<std::vector<MonitorInfo>> monitors() const { return not_supported_by_runtime("listing monitors"); }
  // The monitor that holds most of the window; none when it is on no monitor.
  virtual Result<std::optional<MonitorInfo>> current_monitor(const std::string& label) const {
    (void)label;
    return not_supported_by_runtime("the window's monitor");
  }
  virtual Result<PhysicalPoint> cursor_position() const {
    return not_supported_by_runtime("the cursor position");
  }
  virtual Result<Theme> theme(const std::string& label) const {
    (void)label;
    return not_supported_by_runtime("the window theme");
  }
  // The web view's area inside its window's client area.
  virtual Result<PhysicalRect> webview_bounds(const std::string& label) const {
    (void)label;
    return not_supported_by_runtime("web-view positions and sizes");
  }

  // ---- menus and tray: the runtime renders Menu nodes; item changes arrive via menu_item_changed
  virtual Status create_tray(const TrayIconBuilder::Options& options) = 0;
  virtual bool has_tray(const std::string& id) const = 0;
  virtual Status set_tray_tooltip(const std::string& id, std::optional<std::string> tooltip) = 0;
  virtual Status set_tray_icon(const std::string& id, std::optional<Image> icon) = 0;
  virtual Status set_tray_menu(const std::string& id, std::optional<Menu> menu) = 0;
  // A menu item's text, enabled state or check mark changed (the node holds the new values).
  virtual void menu_item_changed(const MenuItem::Node& node) = 0;
  // Pops a menu up at the pointer over a window (the page's menu API).
  virtual Status popup_menu(const std::string& window_label, const Menu& menu) = 0;
  virtual Status remove_tray(const std::string& id) {
    (void)id;
    return not_supported_by_runtime("removing a tray icon");
  }
  // The text shown beside the tray icon, where the tray host shows one.
  virtual Status set_tray_title(const std::string& id, std::optional<std::string> title) {
    (void)id, (void)title;
    return not_supported_by_runtime("the tray icon's title");
  }
  virtual Status set_tray_visible(const std::string& id, bool visible) {
    (void)id, (void)visible;
    return not_supported_by_runtime("hiding the tray icon");
  }
  virtual Status set_tray_menu_on_left_click(const std::string& id, bool on) {
    (void)id, (void)on;
    return not_supported_by_runtime("the tray menu on a left click");
  }

  // ---- images: a PNG or ICO file's bytes decoded to RGBA.
  virtual Result<Image> decode_image(const std::vector<std::uint8_t>& bytes) const {
    (void)bytes;
    return not_supported_by_runtime("decoding images");
  }

  // ---- process
  // Starts the executable again with `args` (argv[0] first); does not exit.
  virtual Status spawn_self(const std::vector<std::string>& args) = 0;
};

// Defined by the runtime library the program links (GTK or mock).
std::unique_ptr<RuntimeBackend> create_runtime_backend();

}  // namespace platform::detail
