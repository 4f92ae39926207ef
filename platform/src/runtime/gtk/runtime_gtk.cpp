#include "runtime_gtk.h"

#include <gtk/gtk.h>

#include <mutex>
#include <utility>

#include "app_shared.h"
#include "callback_guard_gtk.h"
#include "display_gtk.h"
#include "image_decode_gtk.h"
#include "icon_gtk.h"
#include "local_asset_path.h"
#include "platform/app.h"
#include "platform/fatal.h"
#include "platform/startup_trace.h"
#include "spawn_self_linux.h"
#include "thread_pool_runtime.h"

namespace platform::gtk {

namespace {
gboolean run_posted(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  guarded("posted work", [&] { (*work)(); });
  return G_SOURCE_REMOVE;
}
void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

void trace_page_loads(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer) {
    const char* what = event == WEBKIT_LOAD_STARTED     ? "started"
                       : event == WEBKIT_LOAD_COMMITTED ? "committed"
                       : event == WEBKIT_LOAD_FINISHED  ? "finished"
                                                        : "redirected";
    const char* uri = webkit_web_view_get_uri(v);
    trace_startup(std::string("page load ") + what + ": " + (uri ? uri : ""));
  }), nullptr);
}

}  // namespace

GtkRuntime::GtkRuntime() : main_thread_(std::this_thread::get_id()) {
  display_ok_ = gtk_init_check(nullptr, nullptr);
  loop_ = g_main_loop_new(nullptr, FALSE);
  trace_startup("display opened");
}

GtkRuntime::~GtkRuntime() {
  popup_.reset();
  windows_.clear();
  trays_.clear();
  web_context_.reset();
  g_main_loop_unref(loop_);
}

void GtkRuntime::use_assets(AssetLookup assets) { assets_ = std::move(assets); }
void GtkRuntime::use_page_scripts(std::vector<std::string_view> scripts) { page_scripts_ = std::move(scripts); }

void GtkRuntime::attach(std::weak_ptr<AppShared> app) {
  app_ = std::move(app);
  auto shared = app_.lock();
  if (!shared) return;
  const AppContext* context = &shared->context;
  use_assets([context](std::string_view key) { return context->assets.get(key); });
  use_page_scripts(context->page_scripts);
  if (context->default_window_icon) window_icon_ = pixbuf_from_image(context->default_window_icon->to_image());
  if (!context->config.product_name.empty()) g_set_application_name(context->config.product_name.c_str());
}

Status GtkRuntime::started() const {
  if (display_ok_) return {};
  const char* display = g_getenv("DISPLAY");
  return fail(std::string("cannot open the display") + (display && *display ? std::string(" ") + display : std::string()));
}

// ---- loop

void GtkRuntime::post(std::function<void()> work) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(work)), free_posted);
}

void GtkRuntime::when_idle(std::function<void()> work) {
  g_idle_add_full(G_PRIORITY_LOW, run_posted, new std::function<void()>(std::move(work)), free_posted);
}

bool GtkRuntime::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

int GtkRuntime::run(detail::RuntimeEvents& events, std::function<void()> on_ready) {
  events_ = &events;
  running_ = true;
  if (on_ready) on_ready();
  if (!quit_requested_) g_main_loop_run(loop_);
  running_ = false;
  return exit_code_;
}

void GtkRuntime::quit(int code) {
  exit_code_ = code;
  quit_requested_ = true;
  g_main_loop_quit(loop_);
}

AsyncRuntime& GtkRuntime::async() {
  std::call_once(async_once_, [this] { async_ = detail::create_thread_pool_runtime(); });
  return *async_;
}

// ---- windows

WebContext& GtkRuntime::web_context() {
  if (!web_context_) {
    web_context_ = std::make_unique<WebContext>(
        [this](std::string_view key) -> std::optional<std::vector<std::uint8_t>> {
          return assets_ ? assets_(key) : std::nullopt;
        },
        [this](WebKitWebView* view) -> PageView* {
          for (auto& [label, window] : windows_)
            if (window->alive() && window->page().view() == view) return &window->page();
          return nullptr;
        },
        *this);
  }
  return *web_context_;
}

Status GtkRuntime::create_window(const WindowOptions& options) {
  if (!display_ok_) return fail("cannot open the display");
  if (has_window(options.label)) return fail("a window with the label `" + options.label + "` already exists");
  if (options.width <= 0 || options.height <= 0) return fail("window size must be positive");
  WebKitWebContext* context = web_context().get();
  trace_startup("web context ready");
  auto window = std::make_unique<NativeWindow>(*this, context, options, window_icon_.get(), detail::start_uri(options.page));
  if (startup_trace_enabled()) trace_page_loads(window->page().view());
  windows_.insert_or_assign(options.label, std::move(window));
  trace_startup("window shown, page requested");
  return {};
}

bool GtkRuntime::has_window(const std::string& label) const {
  auto it = windows_.find(label);
  return it != windows_.end() && it->second->alive();
}

NativeWindow* GtkRuntime::native_window(const std::string& label) const {
  auto it = windows_.find(label);
  return it != windows_.end() && it->second->alive() ? it->second.get() : nullptr;
}

Result<NativeWindow*> GtkRuntime::find(const std::string& label) const {
  if (NativeWindow* w = native_window(label)) return w;
  return fail("window not found: " + label);
}

void GtkRuntime::window_gone(const std::string& label) {
  // Called from the window's own "destroy": it is dropped later, outside that callback.
  post([this, label] {
    auto it = windows_.find(label);
    if (it != windows_.end() && !it->second->alive()) windows_.erase(it);
  });
  if (events_) events_->on_window_destroyed(label);
  bool any = false;
  for (const auto& [l, w] : windows_) any = any || w->alive();
  if (!any && running_) quit(0);
}

std::optional<Window> GtkRuntime::window_handle(const std::string& label) {
  auto shared = app_.lock();
  if (!shared) return std::nullopt;
  return Window(App(std::move(shared)), label);
}

Status GtkRuntime::show(const std::string& label) {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  (*w)->show();
  return {};
}
Status GtkRuntime::unminimize(const std::string& label) {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  (*w)->unminimize();
  return {};
}
Status GtkRuntime::set_focus(const std::string& label) {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  (*w)->focus();
  return {};
}
Status GtkRuntime::minimize(const std::string& label) {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  (*w)->minimize();
  return {};
}
Status GtkRuntime::toggle_maximize(const std::string& label) {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  (*w)->toggle_maximize();
  return {};
}
Status GtkRuntime::close(const std::string& label) {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  (*w)->close();
  return {};
}
Status GtkRuntime::start_dragging(const std::string& label) {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  return (*w)->start_dragging();
}
Status GtkRuntime::request_user_attention(const std::string& label, std::optional<AttentionKind> kind) {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  (*w)->set_urgent(kind.has_value());
  return {};
}
Status GtkRuntime::set_overlay_icon(const std::string& label, std::optional<Image> icon) {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  return (*w)->set_overlay(icon);
}
Status GtkRuntime::eval(const std::string& label, const std::string& script) {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  (*w)->page().eval(script);
  return {};
}
Status GtkRuntime::set_zoom(const std::string& label, double factor) {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  if (!(factor > 0)) return fail("zoom factor must be positive");
  (*w)->page().set_zoom(factor);
  return {};
}
Result<detail::WindowGeometry> GtkRuntime::geometry(const std::string& label) const {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  return (*w)->geometry();
}
Status GtkRuntime::set_geometry(const std::string& label, const detail::WindowGeometry& geometry,
                                std::uint32_t flags) {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  (*w)->set_geometry(geometry, flags);
  return {};
}
Result<std::string> GtkRuntime::title(const std::string& label) const {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  return (*w)->title();
}

Result<std::vector<std::string>> GtkRuntime::window_labels() const {
  std::vector<std::string> out;
  for (const auto& [label, w] : windows_)
    if (w->alive()) out.push_back(label);
  return out;
}
Result<detail::WindowTraits> GtkRuntime::window_traits(const std::string& label) const {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  return (*w)->traits();
}
Result<detail::WindowFrame> GtkRuntime::window_frame(const std::string& label) const {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  return (*w)->frame();
}
Result<std::vector<detail::MonitorInfo>> GtkRuntime::monitors() const {
  if (!display_ok_) return fail("cannot open the display");
  return display_monitors();
}
Result<std::optional<detail::MonitorInfo>> GtkRuntime::current_monitor(const std::string& label) const {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  return monitor_of((*w)->gdk_window());
}
Result<detail::PhysicalPoint> GtkRuntime::cursor_position() const {
  if (auto p = display_ok_ ? pointer_position() : std::nullopt) return *p;
  return fail("the display has no pointer");
}
Result<detail::Theme> GtkRuntime::theme(const std::string& label) const {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  return theme_of((*w)->widget());
}
Result<detail::PhysicalRect> GtkRuntime::webview_bounds(const std::string& label) const {
  auto w = find(label);
  if (!w) return std::unexpected(w.error());
  return (*w)->page_bounds();
}

Result<Image> GtkRuntime::decode_image(const std::vector<std::uint8_t>& bytes) const {
  return gtk::decode_image(bytes);
}

// ---- menus and tray

void GtkRuntime::menu_activated(const std::string& id) {
  if (events_) events_->on_menu_item_activated(id);
}

Status GtkRuntime::create_tray(const TrayIconBuilder::Options& options) {
  if (trays_.contains(options.id)) return fail("a tray icon with the id `" + options.id + "` already exists");
  auto tray = std::make_unique<TrayItem>(
      options, next_tray_index_++,
      [this](const TrayIconEvent& event) {
        if (events_) events_->on_tray_event(event);
      },
      [this](const std::string& id) { menu_activated(id); });
  trays_.emplace(options.id, std::move(tray));
  // The bus connection and the registration wait until the window is on screen.
  when_idle([this, id = options.id] {
    if (auto it = trays_.find(id); it != trays_.end()) it->second->connect();
  });
  return {};
}

bool GtkRuntime::has_tray(const std::string& id) const { return trays_.contains(id); }

Result<TrayItem*> GtkRuntime::find_tray(const std::string& id) const {
  auto it = trays_.find(id);
  if (it == trays_.end()) return fail("tray icon not found: " + id);
  return it->second.get();
}

Status GtkRuntime::set_tray_tooltip(const std::string& id, std::optional<std::string> tooltip) {
  auto t = find_tray(id);
  if (!t) return std::unexpected(t.error());
  (*t)->set_tooltip(std::move(tooltip));
  return {};
}
Status GtkRuntime::set_tray_icon(const std::string& id, std::optional<Image> icon) {
  auto t = find_tray(id);
  if (!t) return std::unexpected(t.error());
  (*t)->set_icon(std::move(icon));
  return {};
}
Status GtkRuntime::set_tray_menu(const std::string& id, std::optional<Menu> menu) {
  auto t = find_tray(id);
  if (!t) return std::unexpected(t.error());
  (*t)->set_menu(std::move(menu));
  return {};
}

Status GtkRuntime::remove_tray(const std::string& id) {
  auto it = trays_.find(id);
  if (it == trays_.end()) return fail("tray icon not found: " + id);
  // Dropped outside whatever callback is running now.
  post([gone = std::shared_ptr<TrayItem>(std::move(it->second))] {});
  trays_.erase(it);
  return {};
}
Status GtkRuntime::set_tray_title(const std::string& id, std::optional<std::string> title) {
  auto t = find_tray(id);
  if (!t) return std::unexpected(t.error());
  (*t)->set_title(std::move(title));
  return {};
}
Status GtkRuntime::set_tray_visible(const std::string& id, bool visible) {
  auto t = find_tray(id);
  if (!t) return std::unexpected(t.error());
  (*t)->set_visible(visible);
  return {};
}
Status GtkRuntime::set_tray_menu_on_left_click(const std::string& id, bool on) {
  auto t = find_tray(id);
  if (!t) return std::unexpected(t.error());
  (*t)->set_menu_on_left_click(on);
  return {};
}

void GtkRuntime::menu_item_changed(const MenuItem::Node& node) {
  for (auto& [id, tray] : trays_) tray->item_changed(node);
  if (popup_) popup_->item_changed(node);
}

Status GtkRuntime::popup_menu(const std::string& window_label, const Menu& menu) {
  auto w = find(window_label);
  if (!w) return std::unexpected(w.error());
  // A menu still open is replaced; it is dropped outside any of its own callbacks.
  if (popup_) post([old = std::shared_ptr<PopupMenu>(std::move(popup_))] {});
  popup_ = std::make_unique<PopupMenu>(menu, [this](const std::string& id) { menu_activated(id); });
  if (!popup_->popup((*w)->page().widget())) return fail("window `" + window_label + "` is not on screen");
  return {};
}

Status GtkRuntime::spawn_self(const std::vector<std::string>& args) { return gtk::spawn_self(args); }

}  // namespace platform::gtk
