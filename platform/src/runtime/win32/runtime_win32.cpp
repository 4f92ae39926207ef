#include "runtime_win32.h"

#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <utility>

#include "app_shared.h"
#include "guard_win32.h"
#include "known_folders_windows.h"
#include "local_asset_path.h"
#include "platform/app.h"
#include "spawn_self_windows.h"
#include "thread_pool_runtime.h"
#include "tray_balloon_win32.h"
#include "webview2_loader.h"

namespace platform::win32 {

namespace {

constexpr const wchar_t* kHostClass = L"VelvaroRuntimeHost";
constexpr UINT kWorkMessage = WM_APP + 1;

UINT taskbar_created() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

// The runtime whose tray the balloon uses (one per process).
std::atomic<Win32Runtime*> g_runtime{nullptr};

}  // namespace

bool show_tray_balloon(std::string title, std::string body, bool silent) {
  Win32Runtime* runtime = g_runtime.load();
  if (!runtime) return false;
  if (runtime->on_main_thread()) return runtime->balloon(title, body, silent);
  runtime->post([runtime, title = std::move(title), body = std::move(body), silent] {
    runtime->balloon(title, body, silent);
  });
  return true;
}

Win32Runtime::Win32Runtime() : main_thread_(std::this_thread::get_id()) {
  // The web view and the taskbar are apartment-threaded COM; their callbacks come through this loop.
  com_ready_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = host_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kHostClass;
  RegisterClassExW(&wc);
  // A hidden top-level window rather than a message-only one: only those hear that Explorer restarted.
  host_ = CreateWindowExW(WS_EX_TOOLWINDOW, kHostClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                          GetModuleHandleW(nullptr), this);
  Win32Runtime* expected = nullptr;
  g_runtime.compare_exchange_strong(expected, this);
}

Win32Runtime::~Win32Runtime() {
  Win32Runtime* self = this;
  g_runtime.compare_exchange_strong(self, nullptr);
  windows_.clear();
  trays_.clear();
  environment_.reset();
  if (host_) {
    SetWindowLongPtrW(host_, GWLP_USERDATA, 0);
    DestroyWindow(host_);
  }
  if (com_ready_) CoUninitialize();
}

void Win32Runtime::attach(std::weak_ptr<AppShared> app) {
  app_ = std::move(app);
  auto shared = app_.lock();
  if (!shared) return;
  const AppContext* context = &shared->context;
  use_assets([context](std::string_view key) { return context->assets.get(key); });
  use_page_scripts(context->page_scripts);
  if (context->default_window_icon) window_icon_ = icon_from_image(context->default_window_icon->to_image());
  if (!context->config.identifier.empty()) identifier_ = context->config.identifier;
}

// ---- loop

LRESULT CALLBACK Win32Runtime::host_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Runtime*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
  // Messages come before CreateWindowExW returns the handle.
  if (!self->host_) self->host_ = hwnd;
  return guarded("runtime message", LRESULT{0}, [&] { return self->handle_host(message, wparam, lparam); });
}

LRESULT Win32Runtime::handle_host(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kWorkMessage) {
    run_posted();
    return 0;
  }
  if (message == kTrayMessage) {
    const UINT uid = HIWORD(lparam);
    for (auto& [id, tray] : trays_)
      if (tray->uid() == uid) {
        tray->handle(wparam, lparam);
        break;
      }
    return 0;
  }
  if (message == taskbar_created()) {
    for (auto& [id, tray] : trays_) tray->add();
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    if (auto id = menu_commands_.activate(LOWORD(wparam)); id && events_) events_->on_menu_item_activated(*id);
    return 0;
  }
  return DefWindowProcW(host_, message, wparam, lparam);
}

void Win32Runtime::post(std::function<void()> work) {
  {
    std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(work));
  }
  PostMessageW(host_, kWorkMessage, 0, 0);
}

void Win32Runtime::run_posted() {
  // One message may stand for several posts; each runs once, in order.
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(posted_mutex_);
      if (posted_.empty()) return;
      work = std::move(posted_.front());
      posted_.pop_front();
    }
    guarded("posted work", [&] { work(); });
  }
}

bool Win32Runtime::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

int Win32Runtime::run(detail::RuntimeEvents& events, std::function<void()> on_ready) {
  events_ = &events;
  running_ = true;
  if (on_ready) on_ready();
  MSG msg;
  while (!quit_requested_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  running_ = false;
  return exit_code_;
}

void Win32Runtime::quit(int code) {
  exit_code_ = code;
  quit_requested_ = true;
  PostQuitMessage(0);
}

AsyncRuntime& Win32Runtime::async() {
  std::call_once(async_once_, [this] { async_ = detail::create_thread_pool_runtime(); });
  return *async_;
}

// ---- the web view environment

std::filesystem::path Win32Runtime::user_data_folder() const {
  auto local = detail::known_folder(FOLDERID_LocalAppData);
  std::filesystem::path base = local ? *local : std::filesystem::temp_directory_path();
  return base / widen(identifier_) / L"EBWebView";
}

void Win32Runtime::with_environment(std::function<void(wv2::ICoreWebView2Environment*)> ready) {
  switch (env_state_) {
    case EnvState::Ready: ready(environment_.get()); return;
    case EnvState::Failed: ready(nullptr); return;
    case EnvState::Creating: env_waiters_.push_back(std::move(ready)); return;
    case EnvState::None: break;
  }
  env_waiters_.push_back(std::move(ready));
  env_state_ = EnvState::Creating;
  Status started = client_dll_ ? create_webview_environment(*client_dll_, user_data_folder(),
                                                            [this](HRESULT hr, ComPtr<wv2::ICoreWebView2Environment> env) {
                                                              environment_done(hr, std::move(env));
                                                            })
                               : fail(std::string(kWebViewRuntimeMissing));
  if (!started) {
    std::fprintf(stderr, "%s\n", started.error().message.c_str());
    environment_done(E_FAIL, nullptr);
  }
}

void Win32Runtime::environment_done(HRESULT hr, ComPtr<wv2::ICoreWebView2Environment> environment) {
  if (FAILED(hr) || !environment) {
    if (SUCCEEDED(hr)) hr = E_FAIL;
    std::fprintf(stderr, "the WebView2 environment could not be created (error 0x%08lx)\n",
                 static_cast<unsigned long>(hr));
    env_state_ = EnvState::Failed;
    environment_.reset();
  } else {
    env_state_ = EnvState::Ready;
    environment_ = std::move(environment);
  }
  for (auto& waiter : std::exchange(env_waiters_, {})) guarded("web view environment", [&] { waiter(environment_.get()); });
}

void Win32Runtime::environment_lost() {
  if (env_state_ == EnvState::Creating) return;
  env_state_ = EnvState::None;
  environment_.reset();
}

// ---- windows

Status Win32Runtime::create_window(const WindowOptions& options) {
  if (!host_) return fail("cannot create windows");
  if (has_window(options.label)) return fail("a window with the label `" + options.label + "` already exists");
  if (options.width <= 0 || options.height <= 0) return fail("window size must be positive");
  if (!client_dll_) {
    auto dll = find_webview_runtime();
    if (!dll) return std::unexpected(dll.error());
    client_dll_ = *dll;
  }
  auto window = std::make_unique<NativeWindow>(*this, options, window_icon_.get(), detail::start_uri(options.page));
  if (!window->alive()) return fail("the window `" + options.label + "` could not be created");
  windows_.insert_or_assign(options.label, std::move(window));
  return {};
}

bool Win32Runtime::has_window(const std::string& label) const { return native_window(label) != nullptr; }

NativeWindow* Win32Runtime::native_window(const std::string& label) const {
  auto it = windows_.find(label);
  return it != windows_.end() && it->second->alive() ? it->second.get() : nullptr;
}

Result<NativeWindow*> Win32Runtime::find(const std::string& label) const {
  if (NativeWindow* w = native_window(label)) return w;
  return fail("window not found: " + label);
}

void Win32Runtime::window_gone(const std::string& label) {
  // Called from the window's own WM_DESTROY: it is dropped later, outside that message.
  post([this, label] {
    auto it = windows_.find(label);
    if (it != windows_.end() && !it->second->alive()) windows_.erase(it);
  });
  if (events_) events_->on_window_destroyed(label);
  bool any = false;
  for (const auto& [l, w] : windows_) any = any || w->alive();
  if (!any && running_) quit(0);
}

std::optional<Window> Win32Runtime::window_handle(const std::string& label) {
  auto shared = app_.lock();
  if (!shared) return std::nullopt;
  return Window(App(std::move(shared)), label);
}

#define VELVARO_WITH_WINDOW(label, body)          \
  auto w = find(label);                           \
  if (!w) return std::unexpected(w.error());      \
  NativeWindow& window = **w;                     \
  body

Status Win32Runtime::show(const std::string& label) {
  VELVARO_WITH_WINDOW(label, window.show(); return {};)
}
Status Win32Runtime::unminimize(const std::string& label) {
  VELVARO_WITH_WINDOW(label, window.unminimize(); return {};)
}
Status Win32Runtime::set_focus(const std::string& label) {
  VELVARO_WITH_WINDOW(label, window.focus(); return {};)
}
Status Win32Runtime::minimize(const std::string& label) {
  VELVARO_WITH_WINDOW(label, window.minimize(); return {};)
}
Status Win32Runtime::toggle_maximize(const std::string& label) {
  VELVARO_WITH_WINDOW(label, window.toggle_maximize(); return {};)
}
Status Win32Runtime::close(const std::string& label) {
  VELVARO_WITH_WINDOW(label, window.close(); return {};)
}
Status Win32Runtime::start_dragging(const std::string& label) {
  VELVARO_WITH_WINDOW(label, return window.start_dragging();)
}
Status Win32Runtime::request_user_attention(const std::string& label, std::optional<AttentionKind> kind) {
  VELVARO_WITH_WINDOW(label, window.request_attention(kind); return {};)
}
Status Win32Runtime::set_overlay_icon(const std::string& label, std::optional<Image> icon) {
  VELVARO_WITH_WINDOW(label, return window.set_overlay(icon);)
}
Status Win32Runtime::eval(const std::string& label, const std::string& script) {
  VELVARO_WITH_WINDOW(label, window.page().eval(script); return {};)
}
Status Win32Runtime::set_zoom(const std::string& label, double factor) {
  if (!(factor > 0)) return fail("zoom factor must be positive");
  VELVARO_WITH_WINDOW(label, window.page().set_zoom(factor); return {};)
}
Result<detail::WindowGeometry> Win32Runtime::geometry(const std::string& label) const {
  VELVARO_WITH_WINDOW(label, return window.geometry();)
}
Status Win32Runtime::set_geometry(const std::string& label, const detail::WindowGeometry& geometry,
                                  std::uint32_t flags) {
  VELVARO_WITH_WINDOW(label, window.set_geometry(geometry, flags); return {};)
}
Result<std::string> Win32Runtime::title(const std::string& label) const {
  VELVARO_WITH_WINDOW(label, return window.title();)
}

#undef VELVARO_WITH_WINDOW

// ---- menus and tray

void Win32Runtime::show_menu(const Menu& menu, POINT at, bool from_tray) {
  HMENU handle = menu_commands_.build(menu);
  if (!handle) return;
  track_popup_menu(host_, handle, at, from_tray);
  DestroyMenu(handle);
}

Status Win32Runtime::create_tray(const TrayIconBuilder::Options& options) {
  if (trays_.contains(options.id)) return fail("a tray icon with the id `" + options.id + "` already exists");
  auto tray = std::make_unique<TrayIcon>(
      host_, next_tray_uid_++, options,
      [this](const TrayIconEvent& event) {
        if (events_) events_->on_tray_event(event);
      },
      [this](const Menu& menu, POINT at) {
        // Shown after the shell's message is answered: the menu runs a loop of its own.
        post([this, menu, at] { show_menu(menu, at, true); });
      });
  trays_.emplace(options.id, std::move(tray));
  return {};
}

bool Win32Runtime::has_tray(const std::string& id) const { return trays_.contains(id); }

Result<TrayIcon*> Win32Runtime::find_tray(const std::string& id) const {
  auto it = trays_.find(id);
  if (it == trays_.end()) return fail("tray icon not found: " + id);
  return it->second.get();
}

Status Win32Runtime::set_tray_tooltip(const std::string& id, std::optional<std::string> tooltip) {
  auto t = find_tray(id);
  if (!t) return std::unexpected(t.error());
  (*t)->set_tooltip(std::move(tooltip));
  return {};
}
Status Win32Runtime::set_tray_icon(const std::string& id, std::optional<Image> icon) {
  auto t = find_tray(id);
  if (!t) return std::unexpected(t.error());
  (*t)->set_icon(std::move(icon));
  return {};
}
Status Win32Runtime::set_tray_menu(const std::string& id, std::optional<Menu> menu) {
  auto t = find_tray(id);
  if (!t) return std::unexpected(t.error());
  (*t)->set_menu(std::move(menu));
  return {};
}

// Menus are built from the items each time they open: a change shows the next time.
void Win32Runtime::menu_item_changed(const MenuItem::Node&) {}

Status Win32Runtime::popup_menu(const std::string& window_label, const Menu& menu) {
  auto w = find(window_label);
  if (!w) return std::unexpected(w.error());
  if (!IsWindowVisible((*w)->hwnd())) return fail("window `" + window_label + "` is not on screen");
  post([this, menu] {
    POINT at{};
    GetCursorPos(&at);
    show_menu(menu, at, false);
  });
  return {};
}

bool Win32Runtime::balloon(const std::string& title, const std::string& body, bool silent) {
  if (trays_.empty()) return false;
  return trays_.begin()->second->balloon(title, body, silent);
}

Status Win32Runtime::spawn_self(const std::vector<std::string>& args) { return win32::spawn_self(args); }

}  // namespace platform::win32
