// The in-memory runtime for tests. Link `platform_runtime_mock` (and `platform_services_mock` for the
// seven services) instead of the GTK runtime; then a real Builder::build() runs on it:
//
//   platform::Builder builder;
//   register_app(builder);                                   // the program's own registrations
//   auto app = builder.build(platform_mock::test_context(), {"/usr/bin/velvaro"});
//   ASSERT_TRUE(app);
//   ASSERT_TRUE(platform_mock::start(*app));                 // the ready event: the setup hook
//   auto& rt = platform_mock::runtime(*app);
//   auto answer = rt.invoke("main", "desktop_set_badge", {{"count", 3}},
//   platform_mock::remote("https://x.example/app")); rt.run_until_idle(); EXPECT_TRUE(answer->ok());
//   EXPECT_TRUE(rt.find("set_overlay_icon", "main"));
//
// Everything is deterministic and single-threaded: work posted from other threads is queued and run
// by run_until_idle() on the test thread; async tasks run on the test thread too, on a virtual clock
// that only advance() moves. Once runtime() or start() has been called for an app, exits, restarts and
// the setup-failure stop are recorded instead of ending the process (during the build they are real:
// a later start that a single-instance service hands over exits with 0); platform::fatal() on the
// main thread always ends the process with 101 (use death tests).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.h"
#include "platform/command.h"
#include "platform/context.h"
#include "platform/json.h"
#include "platform/menu.h"
#include "platform/window.h"

namespace platform_mock {

using platform::Json;

// One recorded backend operation, in call order. `kind` is the RuntimeBackend method name
// ("create_window", "show", "unminimize", "set_focus", "minimize", "toggle_maximize", "close",
// "start_dragging", "request_user_attention", "set_overlay_icon", "eval", "set_zoom", "set_geometry",
// "create_tray", "set_tray_tooltip", "set_tray_icon", "set_tray_menu", "menu_item_changed",
// "popup_menu", "remove_tray", "set_tray_title", "set_tray_visible", "set_tray_menu_on_left_click",
// "quit", "spawn_self"); `target` the window label, tray id or item id; `detail` the
// arguments as JSON, e.g. {"script": "..."}, {"factor": 1.1}, {"kind": "informational"|"critical"|null},
// {"icon": {"width": 96, "height": 96}} or {"icon": null}, {"tooltip": "Velvaro"} or {"tooltip": null},
// {"text": "...", "enabled": true, "checked": false, "accelerator": "..." | null} for
// menu_item_changed, {"code": 0} for quit,
// {"args": [...]} for spawn_self, {"label","title","width","height","min_width","min_height","center",
// "decorations","url" or "local_page","initialization_script"} for create_window.
struct Operation {
  std::string kind;
  std::string target;
  Json detail;
};

// The answer to an injected page call; filled when the responder answers.
class Answer {
 public:
  bool answered() const { return answered_; }
  bool ok() const { return answered_ && ok_; }
  // The resolved value or the rejection (a JSON string for framework errors).
  const Json& value() const { return value_; }
  // The rejection as text ("" when resolved or not answered).
  std::string error() const {
    return answered_ && !ok_ && value_.is_string() ? value_.get<std::string>() : "";
  }

  void set(bool ok, Json value) {
    answered_ = true;
    ok_ = ok;
    value_ = std::move(value);
  }

 private:
  bool answered_ = false;
  bool ok_ = false;
  Json value_;
};

// A window as the mock keeps it.
struct WindowRecord {
  platform::WindowOptions options;  // as built (hooks included)
  std::string url;                  // current location (the local page's path for local pages)
  // What geometry() reports; a test may change it through window_mut().
  int x = 0, y = 0;
  double width = 0, height = 0;  // inner size, from the options at creation
  bool visible = false, minimized = false, maximized = false, decorated = true, fullscreen = false;
  bool focused = false;
  bool always_on_top = false, resizable = true, closable = true, minimizable = true, maximizable = true,
       enabled = true;
  double scale_factor = 1.0;
  // The window manager's frame around the client area, in physical pixels (outer = inner + frame).
  int border = 0, title_bar = 0;
  double zoom = 1.0;
  std::optional<platform::AttentionKind> attention;
  bool attention_requested = false;
  std::optional<platform::Image> overlay_icon;
  std::vector<std::string> evaluated;  // scripts, in order
};

// A tray icon as the mock keeps it.
struct TrayRecord {
  std::string id;
  std::optional<std::string> tooltip;
  std::optional<platform::Menu> menu;
  std::optional<platform::Image> icon;
  bool show_menu_on_left_click = true;
  std::optional<std::string> title;
  bool visible = true;
};

// A monitor of the mock's display (physical pixels).
struct MonitorRecord {
  std::optional<std::string> name;
  int x = 0, y = 0, width = 0, height = 0;
  int work_x = 0, work_y = 0, work_width = 0, work_height = 0;
  double scale_factor = 1.0;
  bool primary = false;
};

// The display the mock's windows live on: one 1920 × 1080 monitor "Mock-1" unless a test changes it.
struct DisplayRecord {
  std::vector<MonitorRecord> monitors = {{"Mock-1", 0, 0, 1920, 1080, 0, 0, 1920, 1040, 1.0, true}};
  int cursor_x = 0, cursor_y = 0;
  bool dark_theme = false;
};

// The mock decodes one image format of its own: "MOCKIMG", one byte width, one byte height, then
// the RGBA pixels. Everything else is refused as an unknown format.
inline constexpr std::string_view kMockImageMagic = "MOCKIMG";

// Thrown through the program's code where a real process would have ended without return (restart);
// the mock's injection points catch it.
struct ProcessEnded {};

// How the loop ended (or would have ended the process).
struct ExitRecord {
  int code = 0;
  bool exit_event_ran = false;  // services' on_exit ran (regular end only)
  bool restarted = false;       // restart: cleanup, then spawn_self, then exit 0
  std::string message;          // what went to standard error (e.g. the setup-failure message)
};

class MockRuntime {
 public:
  virtual ~MockRuntime() = default;

  // ---- loop and time
  // Runs posted work and ready async tasks until nothing is left; returns the number of items run.
  virtual std::size_t run_until_idle() = 0;
  // Moves the virtual clock forward by `d`, firing due timers in order and running until idle.
  virtual void advance(std::chrono::steady_clock::duration d) = 0;
  virtual std::chrono::steady_clock::time_point now() const = 0;
  // Number of timers not fired yet.
  virtual std::size_t pending_timers() const = 0;
  // Destroys every unfinished async task. A task that holds an App keeps the app alive; a test whose
  // tasks never end (a periodic check) calls this at its end so that nothing is left behind.
  virtual void cancel_tasks() = 0;

  // ---- the operation log
  virtual const std::vector<Operation>& operations() const = 0;
  virtual void clear_operations() = 0;
  // The operations of one kind (and target, when given), in order.
  std::vector<Operation> find_all(std::string_view kind, std::optional<std::string_view> target = {}) const;
  // The last operation of that kind (and target), if any.
  std::optional<Operation> find(std::string_view kind, std::optional<std::string_view> target = {}) const;

  // ---- state
  virtual const WindowRecord* window(std::string_view label) const = 0;
  virtual const TrayRecord* tray(std::string_view id) const = 0;
  // The same record, changeable (e.g. to set what geometry() reports to the window-state service).
  virtual WindowRecord* window_mut(std::string_view label) = 0;
  virtual DisplayRecord& display() = 0;
  virtual std::optional<ExitRecord> exit_record() const = 0;
  // spawn_self() fails with this text while set (restart's failure path).
  virtual void fail_spawn(std::optional<std::string> error) = 0;

  // ---- injection (each runs on the test thread as the main thread, then runs until idle)
  // A page call from `window_label`'s top document with JSON args or a byte payload.
  virtual std::shared_ptr<Answer> invoke(std::string window_label, std::string command, Json args,
                                         platform::CallerOrigin origin) = 0;
  virtual std::shared_ptr<Answer> invoke_bytes(std::string window_label, std::string command,
                                               std::vector<std::uint8_t> bytes,
                                               platform::CallerOrigin origin) = 0;
  // A navigation of the window's top document: the navigation hook's decision (true: went there;
  // the window's url changes). Without a hook the navigation is allowed.
  virtual bool navigate(std::string_view window_label, std::string_view url) = 0;
  // A page asked for a new window (link with target "_blank", window.open): the new-window hook runs.
  virtual void request_new_window(std::string_view window_label, std::string_view url) = 0;
  // A download started in the window: the hook's decision and the destination it left (nullopt when
  // cancelled). Then download_finished reports the end.
  virtual std::optional<std::filesystem::path> download_requested(std::string_view window_label,
                                                                  std::string_view url,
                                                                  std::filesystem::path proposed) = 0;
  virtual void download_finished(std::string_view window_label, std::string_view url,
                                 std::optional<std::filesystem::path> path, bool success) = 0;
  // The user activated a menu item (a check item's mark flips first, as a native menu does).
  virtual void activate_menu_item(std::string_view id) = 0;
  virtual void tray_event(const platform::TrayIconEvent& event) = 0;
  // The user closed the window (the close button of the window manager).
  virtual void user_close_window(std::string_view label) = 0;
};

// The mock runtime of an app built on it (aborts the test when the app runs on another runtime).
MockRuntime& runtime(const platform::App& app);

// The loop's ready event as platform::run() would run it (the setup hook, once), then run until idle;
// returns instead of entering a loop. A failing setup hook is recorded in exit_record() (code 101, the
// setup-failure message) and its error returned.
platform::Status start(platform::App& app);

// Caller origins.
platform::CallerOrigin local(std::string path = "index.html");  // the framework's own local pages
platform::CallerOrigin remote(std::string url);

// A minimal context: product "Test" 0.1.0, identifier "app.velvaro.test", no assets, an empty access
// table (every call refused); tests fill config.plugins and access_table as they need.
platform::AppContext test_context();

// Adds to `table` one grant of each command for `origin` (a URL pattern text, or "local") and the
// window label `window`.
void grant(platform::AccessTable& table, const std::vector<std::string>& commands, std::string_view origin,
           std::string_view window = "main");

}  // namespace platform_mock
