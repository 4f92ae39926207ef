// Window handles and the window builder. Calls from other threads are posted to the main thread.
#include "app_shared.h"

namespace platform {
namespace {

// Runs `op` on the main thread: at once when there (its result), else posted (the posting's result).
template <class Op>
Status on_main(const std::shared_ptr<AppShared>& shared, Op op) {
  if (shared->backend->on_main_thread()) return op(*shared->backend);
  shared->backend->post([shared, op] { (void)op(*shared->backend); });
  return {};
}

template <class Get>
auto query(const std::shared_ptr<AppShared>& shared, Get get) -> decltype(get(*shared->backend)) {
  if (!shared->backend->on_main_thread()) return fail("window queries are answered on the main thread only");
  return get(*shared->backend);
}

}  // namespace

Window::Window(App app, std::string label) : app_(app.shared()), label_(std::move(label)) {}

Status Window::show() const {
  return on_main(app_, [l = label_](detail::RuntimeBackend& b) { return b.show(l); });
}
Status Window::unminimize() const {
  return on_main(app_, [l = label_](detail::RuntimeBackend& b) { return b.unminimize(l); });
}
Status Window::set_focus() const {
  return on_main(app_, [l = label_](detail::RuntimeBackend& b) { return b.set_focus(l); });
}
Status Window::minimize() const {
  return on_main(app_, [l = label_](detail::RuntimeBackend& b) { return b.minimize(l); });
}
Status Window::toggle_maximize() const {
  return on_main(app_, [l = label_](detail::RuntimeBackend& b) { return b.toggle_maximize(l); });
}
Status Window::close() const {
  return on_main(app_, [l = label_](detail::RuntimeBackend& b) { return b.close(l); });
}
Status Window::start_dragging() const {
  return on_main(app_, [l = label_](detail::RuntimeBackend& b) { return b.start_dragging(l); });
}
Status Window::request_user_attention(std::optional<AttentionKind> kind) const {
  return on_main(app_,
                 [l = label_, kind](detail::RuntimeBackend& b) { return b.request_user_attention(l, kind); });
}
Status Window::set_overlay_icon(std::optional<Image> icon) const {
  return on_main(app_, [l = label_, icon = std::move(icon)](detail::RuntimeBackend& b) {
    return b.set_overlay_icon(l, icon);
  });
}
Status Window::eval(std::string script) const {
  return on_main(app_, [l = label_, script = std::move(script)](detail::RuntimeBackend& b) {
    return b.eval(l, script);
  });
}
Status Window::set_zoom(double factor) const {
  if (!(factor > 0)) return fail("invalid zoom factor");
  return on_main(app_, [l = label_, factor](detail::RuntimeBackend& b) { return b.set_zoom(l, factor); });
}

Result<std::pair<double, double>> Window::inner_size() const {
  auto g = query(app_, [this](detail::RuntimeBackend& b) { return b.geometry(label_); });
  if (!g) return std::unexpected(g.error());
  return std::make_pair(g->width, g->height);
}
Result<bool> Window::is_maximized() const {
  auto g = query(app_, [this](detail::RuntimeBackend& b) { return b.geometry(label_); });
  if (!g) return std::unexpected(g.error());
  return g->maximized;
}
Result<bool> Window::is_minimized() const {
  auto g = query(app_, [this](detail::RuntimeBackend& b) { return b.geometry(label_); });
  if (!g) return std::unexpected(g.error());
  return g->minimized;
}
Result<bool> Window::is_visible() const {
  auto g = query(app_, [this](detail::RuntimeBackend& b) { return b.geometry(label_); });
  if (!g) return std::unexpected(g.error());
  return g->visible;
}
Result<bool> Window::is_decorated() const {
  auto g = query(app_, [this](detail::RuntimeBackend& b) { return b.geometry(label_); });
  if (!g) return std::unexpected(g.error());
  return g->decorated;
}
Result<std::string> Window::title() const {
  return query(app_, [this](detail::RuntimeBackend& b) { return b.title(label_); });
}

WindowBuilder::WindowBuilder(const App& app, std::string label, WindowPage page) : app_(app.shared()) {
  options_.label = std::move(label);
  options_.page = std::move(page);
}
WindowBuilder& WindowBuilder::title(std::string t) {
  options_.title = std::move(t);
  return *this;
}
WindowBuilder& WindowBuilder::inner_size(double w, double h) {
  options_.width = w;
  options_.height = h;
  return *this;
}
WindowBuilder& WindowBuilder::min_inner_size(double w, double h) {
  options_.min_inner_size = std::make_pair(w, h);
  return *this;
}
WindowBuilder& WindowBuilder::center() {
  options_.center = true;
  return *this;
}
WindowBuilder& WindowBuilder::decorations(bool on) {
  options_.decorations = on;
  return *this;
}
WindowBuilder& WindowBuilder::initialization_script(std::string script) {
  options_.initialization_script = std::move(script);
  return *this;
}
WindowBuilder& WindowBuilder::on_navigation(NavigationHook hook) {
  options_.on_navigation = std::move(hook);
  return *this;
}
WindowBuilder& WindowBuilder::on_new_window(NewWindowHook hook) {
  options_.on_new_window = std::move(hook);
  return *this;
}
WindowBuilder& WindowBuilder::on_download(DownloadHook hook) {
  options_.on_download = std::move(hook);
  return *this;
}

Result<Window> WindowBuilder::build() {
  auto& backend = *app_->backend;
  if (!backend.on_main_thread()) return fail("windows can only be created on the main thread");
  if (options_.label.empty()) return fail("a window needs a label");
  if (backend.has_window(options_.label))
    return fail("a window with the label `" + options_.label + "` already exists");
  if (auto s = backend.create_window(options_); !s) return std::unexpected(s.error());
  App app(app_);
  Window window(app, options_.label);
  for (auto& entry : app_->services) entry.second->on_window_created(app, window);
  return window;
}

}  // namespace platform
