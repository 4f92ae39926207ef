#include "mock_backend.h"

#include <algorithm>
#include <cstdio>

namespace platform_mock {
namespace {

Json image_json(const std::optional<platform::Image>& icon) {
  if (!icon) return nullptr;
  return Json{{"width", icon->width}, {"height", icon->height}};
}

Json optional_text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

}  // namespace

MockBackend::MockBackend() : main_thread_(std::this_thread::get_id()) {}
MockBackend::~MockBackend() = default;

void MockBackend::attach(std::weak_ptr<platform::AppShared> app) {
  auto shared = app.lock();
  if (events_ || !shared) return;
  shared_ = shared;
  events_ = platform::detail::make_runtime_events(shared);
}

void MockBackend::record_ends() {
  auto shared = shared_.lock();
  if (!shared || shared->end_process) return;
  shared->end_process = [this](const platform::ProcessEnd& end) {
    record_end(end);
    if (end.kind == platform::ProcessEnd::Kind::Restart) throw ProcessEnded{};
  };
}

void MockBackend::record_end(const platform::ProcessEnd& end) {
  if (exit_) return;  // the first end wins, as a process ends only once
  ExitRecord r;
  r.code = end.code;
  r.exit_event_ran = end.kind == platform::ProcessEnd::Kind::Regular;
  r.restarted = end.kind == platform::ProcessEnd::Kind::Restart;
  r.message = end.message;
  exit_ = r;
  loop_ended_ = true;
}

void MockBackend::record(std::string kind, std::string target, Json detail) {
  operations_.push_back(Operation{std::move(kind), std::move(target), std::move(detail)});
}

platform::Status MockBackend::missing_window(const std::string& label) const {
  return platform::fail("no window with the label `" + label + "`");
}

// ---- loop

void MockBackend::post(std::function<void()> work) {
  std::lock_guard lock(posted_mutex_);
  posted_.push_back(std::move(work));
}

bool MockBackend::on_main_thread() const {
  return std::this_thread::get_id() == main_thread_;
}

int MockBackend::run(platform::detail::RuntimeEvents&, std::function<void()> on_ready) {
  // Used only when a program calls platform::run() on the mock: one ready event, then idle.
  inject([&] { on_ready(); });
  return exit_ ? exit_->code : 0;
}

void MockBackend::quit(int code) {
  record("quit", "", {{"code", code}});
  if (loop_ended_) return;
  loop_ended_ = true;
  if (auto shared = shared_.lock()) platform::detail::end_regular(shared, code);
}

std::size_t MockBackend::run_until_idle() {
  std::size_t count = 0;
  while (true) {
    std::function<void()> work;
    {
      std::lock_guard lock(posted_mutex_);
      if (!posted_.empty()) {
        work = std::move(posted_.front());
        posted_.pop_front();
      }
    }
    if (work) {
      try {
        work();
      } catch (const ProcessEnded&) {
      }
      ++count;
      continue;
    }
    if (!async_.has_ready()) {
      std::lock_guard lock(posted_mutex_);
      if (posted_.empty()) break;
      continue;
    }
    count += async_.run_ready();
  }
  return count;
}

void MockBackend::advance(std::chrono::steady_clock::duration d) {
  async_.advance_to(async_.now() + d, [this] { run_until_idle(); });
}

template <class F>
void MockBackend::inject(F&& f) {
  try {
    f();
  } catch (const ProcessEnded&) {
  }
  run_until_idle();
}

// ---- windows

platform::Status MockBackend::create_window(const platform::WindowOptions& options) {
  Json detail = {{"label", options.label},
                 {"title", options.title},
                 {"width", options.width},
                 {"height", options.height},
                 {"center", options.center},
                 {"decorations", options.decorations},
                 {"initialization_script", options.initialization_script}};
  if (options.min_inner_size) {
    detail["min_width"] = options.min_inner_size->first;
    detail["min_height"] = options.min_inner_size->second;
  }
  WindowRecord rec;
  if (const auto* page = std::get_if<platform::LocalPage>(&options.page)) {
    detail["local_page"] = page->path;
    rec.url = page->path;
  } else {
    rec.url = std::get<platform::Url>(options.page).href();
    detail["url"] = rec.url;
  }
  record("create_window", options.label, detail);
  if (windows_.contains(options.label)) return platform::fail("window label already in use");
  rec.options = options;
  rec.width = options.width;
  rec.height = options.height;
  rec.visible = true;
  rec.decorated = options.decorations;
  windows_.emplace(options.label, std::move(rec));
  return {};
}

bool MockBackend::has_window(const std::string& label) const {
  return windows_.contains(label);
}

const WindowRecord* MockBackend::window(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : &it->second;
}

WindowRecord* MockBackend::window_mut(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : &it->second;
}

#define MOCK_WINDOW_OP(name, body)                               \
  platform::Status MockBackend::name(const std::string& label) { \
    record(#name, label);                                        \
    auto it = windows_.find(label);                              \
    if (it == windows_.end()) return missing_window(label);      \
    [[maybe_unused]] WindowRecord& w = it->second;               \
    body;                                                        \
    return {};                                                   \
  }

MOCK_WINDOW_OP(show, w.visible = true)
MOCK_WINDOW_OP(unminimize, w.minimized = false)
MOCK_WINDOW_OP(set_focus, w.focused = true)
MOCK_WINDOW_OP(minimize, w.minimized = true)
MOCK_WINDOW_OP(toggle_maximize, w.maximized = !w.maximized)
MOCK_WINDOW_OP(start_dragging, (void)0)
#undef MOCK_WINDOW_OP

platform::Status MockBackend::close(const std::string& label) {
  record("close", label);
  if (!windows_.contains(label)) return missing_window(label);
  destroy_window(label);
  return {};
}

void MockBackend::destroy_window(const std::string& label) {
  // Closing is reported while the window can still answer (its last geometry is saved then).
  if (events_) events_->on_window_closing(label);
  windows_.erase(label);
  if (events_) events_->on_window_destroyed(label);
  // With its last window gone the loop ends with 0.
  if (windows_.empty() && !loop_ended_) quit(0);
}

platform::Status MockBackend::request_user_attention(const std::string& label,
                                                     std::optional<platform::AttentionKind> kind) {
  Json k = nullptr;
  if (kind) k = *kind == platform::AttentionKind::Informational ? "informational" : "critical";
  record("request_user_attention", label, {{"kind", k}});
  auto it = windows_.find(label);
  if (it == windows_.end()) return missing_window(label);
  it->second.attention = kind;
  it->second.attention_requested = kind.has_value();
  return {};
}

platform::Status MockBackend::set_overlay_icon(const std::string& label,
                                               std::optional<platform::Image> icon) {
  record("set_overlay_icon", label, {{"icon", image_json(icon)}});
  auto it = windows_.find(label);
  if (it == windows_.end()) return missing_window(label);
  it->second.overlay_icon = std::move(icon);
  return {};
}

platform::Status MockBackend::eval(const std::string& label, const std::string& script) {
  record("eval", label, {{"script", script}});
  auto it = windows_.find(label);
  if (it == windows_.end()) return missing_window(label);
  it->second.evaluated.push_back(script);
  return {};
}

platform::Status MockBackend::set_zoom(const std::string& label, double factor) {
  record("set_zoom", label, {{"factor", factor}});
  auto it = windows_.find(label);
  if (it == windows_.end()) return missing_window(label);
  it->second.zoom = factor;
  return {};
}

platform::Result<platform::detail::WindowGeometry> MockBackend::geometry(const std::string& label) const {
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::unexpected(missing_window(label).error());
  const auto& w = it->second;
  platform::detail::WindowGeometry g;
  g.x = w.x;
  g.y = w.y;
  g.width = w.width;
  g.height = w.height;
  g.maximized = w.maximized;
  g.minimized = w.minimized;
  g.visible = w.visible;
  g.decorated = w.decorated;
  g.fullscreen = w.fullscreen;
  return g;
}

platform::Status MockBackend::set_geometry(const std::string& label,
                                           const platform::detail::WindowGeometry& g, std::uint32_t flags) {
  record("set_geometry", label,
         {{"x", g.x},
          {"y", g.y},
          {"width", g.width},
          {"height", g.height},
          {"maximized", g.maximized},
          {"minimized", g.minimized},
          {"visible", g.visible},
          {"decorated", g.decorated},
          {"fullscreen", g.fullscreen},
          {"flags", flags}});
  auto it = windows_.find(label);
  if (it == windows_.end()) return missing_window(label);
  auto& w = it->second;
  w.x = g.x;
  w.y = g.y;
  w.width = g.width;
  w.height = g.height;
  w.maximized = g.maximized;
  w.minimized = g.minimized;
  w.visible = g.visible;
  w.decorated = g.decorated;
  w.fullscreen = g.fullscreen;
  return {};
}

platform::Result<std::string> MockBackend::title(const std::string& label) const {
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::unexpected(missing_window(label).error());
  return it->second.options.title;
}

platform::Result<std::vector<std::string>> MockBackend::window_labels() const {
  std::vector<std::string> out;
  for (const auto& [label, w] : windows_) out.push_back(label);
  return out;
}

platform::Result<platform::detail::WindowTraits> MockBackend::window_traits(const std::string& label) const {
  const auto* w = window(label);
  if (!w) return std::unexpected(missing_window(label).error());
  platform::detail::WindowTraits t;
  t.focused = w->focused;
  t.always_on_top = w->always_on_top;
  t.resizable = w->resizable;
  t.closable = w->closable;
  t.minimizable = w->minimizable;
  t.maximizable = w->maximizable;
  t.enabled = w->enabled;
  t.scale_factor = w->scale_factor;
  return t;
}

platform::Result<platform::detail::WindowFrame> MockBackend::window_frame(const std::string& label) const {
  const auto* w = window(label);
  if (!w) return std::unexpected(missing_window(label).error());
  int width = static_cast<int>(w->width * w->scale_factor), height = static_cast<int>(w->height * w->scale_factor);
  platform::detail::WindowFrame f;
  f.outer = {w->x, w->y, width + 2 * w->border, height + w->title_bar + w->border};
  f.inner = {w->x + w->border, w->y + w->title_bar, width, height};
  return f;
}

namespace {
platform::detail::MonitorInfo monitor_info(const MonitorRecord& m) {
  platform::detail::MonitorInfo out;
  out.name = m.name;
  out.area = {m.x, m.y, m.width, m.height};
  out.work_area = {m.work_x, m.work_y, m.work_width, m.work_height};
  out.scale_factor = m.scale_factor;
  out.primary = m.primary;
  return out;
}
}  // namespace

platform::Result<std::vector<platform::detail::MonitorInfo>> MockBackend::monitors() const {
  std::vector<platform::detail::MonitorInfo> out;
  for (const auto& m : display_.monitors) out.push_back(monitor_info(m));
  return out;
}

// The monitor that holds the centre of the window's client area.
platform::Result<std::optional<platform::detail::MonitorInfo>> MockBackend::current_monitor(
    const std::string& label) const {
  auto frame = window_frame(label);
  if (!frame) return std::unexpected(frame.error());
  int cx = frame->inner.x + frame->inner.width / 2, cy = frame->inner.y + frame->inner.height / 2;
  for (const auto& m : display_.monitors)
    if (cx >= m.x && cx < m.x + m.width && cy >= m.y && cy < m.y + m.height) return std::optional(monitor_info(m));
  return std::optional<platform::detail::MonitorInfo>();
}

platform::Result<platform::detail::PhysicalPoint> MockBackend::cursor_position() const {
  return platform::detail::PhysicalPoint{display_.cursor_x, display_.cursor_y};
}

platform::Result<platform::detail::Theme> MockBackend::theme(const std::string& label) const {
  if (!window(label)) return std::unexpected(missing_window(label).error());
  return display_.dark_theme ? platform::detail::Theme::Dark : platform::detail::Theme::Light;
}

platform::Result<platform::detail::PhysicalRect> MockBackend::webview_bounds(const std::string& label) const {
  auto frame = window_frame(label);
  if (!frame) return std::unexpected(frame.error());
  return platform::detail::PhysicalRect{0, 0, frame->inner.width, frame->inner.height};
}

// ---- tray and menus

platform::Status MockBackend::create_tray(const platform::TrayIconBuilder::Options& options) {
  record("create_tray", options.id,
         {{"tooltip", optional_text(options.tooltip)},
          {"menu", options.menu ? Json(options.menu->node()->id) : Json(nullptr)},
          {"icon", image_json(options.icon)},
          {"show_menu_on_left_click", options.show_menu_on_left_click}});
  if (trays_.contains(options.id)) return platform::fail("tray id already in use");
  TrayRecord t;
  t.id = options.id;
  t.tooltip = options.tooltip;
  t.menu = options.menu;
  t.icon = options.icon;
  t.show_menu_on_left_click = options.show_menu_on_left_click;
  trays_.emplace(options.id, std::move(t));
  return {};
}

bool MockBackend::has_tray(const std::string& id) const {
  return trays_.contains(id);
}

const TrayRecord* MockBackend::tray(std::string_view id) const {
  auto it = trays_.find(id);
  return it == trays_.end() ? nullptr : &it->second;
}

platform::Status MockBackend::set_tray_tooltip(const std::string& id, std::optional<std::string> tooltip) {
  record("set_tray_tooltip", id, {{"tooltip", optional_text(tooltip)}});
  auto it = trays_.find(id);
  if (it == trays_.end()) return platform::fail("no tray icon with the id `" + id + "`");
  it->second.tooltip = std::move(tooltip);
  return {};
}

platform::Status MockBackend::set_tray_icon(const std::string& id, std::optional<platform::Image> icon) {
  record("set_tray_icon", id, {{"icon", image_json(icon)}});
  auto it = trays_.find(id);
  if (it == trays_.end()) return platform::fail("no tray icon with the id `" + id + "`");
  it->second.icon = std::move(icon);
  return {};
}

platform::Status MockBackend::set_tray_menu(const std::string& id, std::optional<platform::Menu> menu) {
  record("set_tray_menu", id, {{"menu", menu ? Json(menu->node()->id) : Json(nullptr)}});
  auto it = trays_.find(id);
  if (it == trays_.end()) return platform::fail("no tray icon with the id `" + id + "`");
  it->second.menu = std::move(menu);
  return {};
}

void MockBackend::menu_item_changed(const platform::MenuItem::Node& node) {
  std::lock_guard lock(node.mutex);
  record("menu_item_changed", node.id,
         {{"text", node.text},
          {"enabled", node.enabled},
          {"checked", node.checked},
          {"accelerator", optional_text(node.accelerator)}});
}

platform::Status MockBackend::popup_menu(const std::string& window_label, const platform::Menu& menu) {
  record("popup_menu", window_label, {{"menu", menu.node()->id}});
  if (!windows_.contains(window_label)) return missing_window(window_label);
  popped_up_.push_back(menu);
  return {};
}

platform::Status MockBackend::remove_tray(const std::string& id) {
  record("remove_tray", id);
  if (trays_.erase(id) == 0) return platform::fail("no tray icon with the id `" + id + "`");
  return {};
}

platform::Status MockBackend::set_tray_title(const std::string& id, std::optional<std::string> title) {
  record("set_tray_title", id, {{"title", optional_text(title)}});
  auto it = trays_.find(id);
  if (it == trays_.end()) return platform::fail("no tray icon with the id `" + id + "`");
  it->second.title = std::move(title);
  return {};
}

platform::Status MockBackend::set_tray_visible(const std::string& id, bool visible) {
  record("set_tray_visible", id, {{"visible", visible}});
  auto it = trays_.find(id);
  if (it == trays_.end()) return platform::fail("no tray icon with the id `" + id + "`");
  it->second.visible = visible;
  return {};
}

platform::Status MockBackend::set_tray_menu_on_left_click(const std::string& id, bool on) {
  record("set_tray_menu_on_left_click", id, {{"on", on}});
  auto it = trays_.find(id);
  if (it == trays_.end()) return platform::fail("no tray icon with the id `" + id + "`");
  it->second.show_menu_on_left_click = on;
  return {};
}

platform::Result<platform::Image> MockBackend::decode_image(const std::vector<std::uint8_t>& bytes) const {
  const auto magic = kMockImageMagic.size();
  if (bytes.size() < magic + 2 || !std::equal(kMockImageMagic.begin(), kMockImageMagic.end(), bytes.begin()))
    return platform::fail("the image is neither PNG nor ICO");
  std::uint32_t width = bytes[magic], height = bytes[magic + 1];
  if (bytes.size() != magic + 2 + std::size_t{width} * height * 4) return platform::fail("the image file is damaged");
  return platform::Image{width, height, {bytes.begin() + static_cast<std::ptrdiff_t>(magic + 2), bytes.end()}};
}

platform::Status MockBackend::spawn_self(const std::vector<std::string>& args) {
  record("spawn_self", "", {{"args", args}});
  if (spawn_error_) return platform::fail(*spawn_error_);
  return {};
}

// ---- injection

std::shared_ptr<Answer> MockBackend::send(std::string window_label, std::string command,
                                          std::variant<Json, platform::Bytes> args,
                                          platform::CallerOrigin origin) {
  auto answer = std::make_shared<Answer>();
  platform::Invoke call{
      std::move(command), std::move(args), platform::Caller{window_label, window_label, std::move(origin)},
      platform::Responder([answer](bool ok, Json value) { answer->set(ok, std::move(value)); })};
  inject([&] {
    if (events_) events_->on_invoke(std::move(call));
  });
  return answer;
}

std::shared_ptr<Answer> MockBackend::invoke(std::string window_label, std::string command, Json args,
                                            platform::CallerOrigin origin) {
  return send(std::move(window_label), std::move(command), std::move(args), std::move(origin));
}

std::shared_ptr<Answer> MockBackend::invoke_bytes(std::string window_label, std::string command,
                                                  std::vector<std::uint8_t> bytes,
                                                  platform::CallerOrigin origin) {
  return send(std::move(window_label), std::move(command), platform::Bytes(std::move(bytes)),
              std::move(origin));
}

bool MockBackend::navigate(std::string_view window_label, std::string_view url) {
  auto* w = window_mut(window_label);
  if (!w) return false;
  auto hook = w->options.on_navigation;  // a copy: the hook may close the window
  bool allowed = true;
  inject([&] {
    auto parsed = platform::Url::parse(url);
    if (!parsed) {
      allowed = false;  // the web view cannot go to what does not parse
      return;
    }
    if (hook) allowed = hook(*parsed);
  });
  if (allowed) {
    if (auto* still = window_mut(window_label)) {
      still->url = std::string(url);
      // A new top-level document: what the earlier one registered is gone with it.
      inject([&] {
        if (events_) events_->on_document_changed(std::string(window_label));
      });
    }
  }
  return allowed;
}

void MockBackend::request_new_window(std::string_view window_label, std::string_view url) {
  auto* w = window_mut(window_label);
  if (!w) return;
  auto hook = w->options.on_new_window;
  inject([&] {
    auto parsed = platform::Url::parse(url);
    if (parsed && hook) hook(*parsed);
  });
}

std::optional<std::filesystem::path> MockBackend::download_requested(std::string_view window_label,
                                                                     std::string_view url,
                                                                     std::filesystem::path proposed) {
  auto* w = window_mut(window_label);
  auto parsed = platform::Url::parse(url);
  if (!w || !parsed) return std::nullopt;
  auto hook = w->options.on_download;
  platform::DownloadEvent event = platform::DownloadRequested{*parsed, std::move(proposed)};
  bool go = true;
  inject([&] {
    if (hook) go = hook(platform::Window(platform::App(shared_.lock()), std::string(window_label)), event);
  });
  if (!go) return std::nullopt;
  return std::get<platform::DownloadRequested>(event).destination;
}

void MockBackend::download_finished(std::string_view window_label, std::string_view url,
                                    std::optional<std::filesystem::path> path, bool success) {
  auto* w = window_mut(window_label);
  auto parsed = platform::Url::parse(url);
  if (!w || !parsed) return;
  auto hook = w->options.on_download;
  platform::DownloadEvent event = platform::DownloadFinished{*parsed, std::move(path), success};
  inject([&] {
    if (hook) hook(platform::Window(platform::App(shared_.lock()), std::string(window_label)), event);
  });
}

std::shared_ptr<platform::MenuItem::Node> MockBackend::find_item(std::string_view id) const {
  std::function<std::shared_ptr<platform::MenuItem::Node>(const platform::Menu&)> search =
      [&](const platform::Menu& menu) -> std::shared_ptr<platform::MenuItem::Node> {
    for (const auto& entry : menu.items()) {
      auto node = std::visit([](const auto& item) { return item.node(); }, entry);
      if (node && node->id == id) return node;
    }
    return nullptr;
  };
  for (const auto& [tid, t] : trays_)
    if (t.menu)
      if (auto n = search(*t.menu)) return n;
  for (const auto& m : popped_up_)
    if (auto n = search(m)) return n;
  return nullptr;
}

void MockBackend::activate_menu_item(std::string_view id) {
  if (auto node = find_item(id); node && node->kind == platform::MenuItem::Node::Kind::Check) {
    std::lock_guard lock(node->mutex);
    node->checked = !node->checked;
  }
  inject([&] {
    if (events_) events_->on_menu_item_activated(std::string(id));
  });
}

void MockBackend::tray_event(const platform::TrayIconEvent& event) {
  inject([&] {
    if (events_) events_->on_tray_event(event);
  });
}

void MockBackend::user_close_window(std::string_view label) {
  if (!windows_.contains(label)) return;
  inject([&] { destroy_window(std::string(label)); });
}

}  // namespace platform_mock

namespace platform::detail {
std::unique_ptr<RuntimeBackend> create_runtime_backend() {
  return std::make_unique<platform_mock::MockBackend>();
}
}  // namespace platform::detail
