// The application handle.
#include "platform/app.h"

#include <algorithm>
#include <cstdio>

#include "app_shared.h"

namespace platform {

const AppContext& App::context() const {
  return shared_->context;
}
const ProductInfo& App::package_info() const {
  return shared_->context.product_info;
}

std::optional<Window> App::get_window(std::string_view label) const {
  // From other threads the handle is given optimistically; its operations are posted and checked there.
  if (shared_->backend->on_main_thread() && !shared_->backend->has_window(std::string(label)))
    return std::nullopt;
  return Window(*this, std::string(label));
}

std::optional<TrayIcon> App::tray_by_id(std::string_view id) const {
  if (shared_->backend->on_main_thread() && !shared_->backend->has_tray(std::string(id))) return std::nullopt;
  return TrayIcon(*this, std::string(id));
}

bool App::manage_any(std::type_index type, std::shared_ptr<void> value) const {
  std::lock_guard lock(shared_->state_mutex);
  return shared_->states.emplace(type, std::move(value)).second;
}

std::shared_ptr<void> App::find_state(std::type_index type) const {
  std::lock_guard lock(shared_->state_mutex);
  auto it = shared_->states.find(type);
  return it == shared_->states.end() ? nullptr : it->second;
}

Service* App::find_service(std::type_index type) const {
  return shared_->find_service(type);
}

void App::state_missing(const char* type_name) const {
  fatal(std::string("state not managed for type ") + type_name +
        "; register it with App::manage() before looking it up");
}

ListenerId App::listen(std::string event, EventListener listener) const {
  std::lock_guard lock(shared_->listeners_mutex);
  auto id = shared_->next_listener_id++;
  shared_->app_listeners.emplace(id, std::make_pair(std::move(event), std::move(listener)));
  return id;
}

void App::unlisten(ListenerId id) const {
  std::lock_guard lock(shared_->listeners_mutex);
  shared_->app_listeners.erase(id);
  shared_->page_listeners.erase(id);
}

Status App::emit(std::string_view event, const Json& payload) const {
  std::string name(event);
  if (!shared_->backend->on_main_thread()) {
    run_on_main_thread([app = *this, name, payload] { (void)app.emit(name, payload); });
    return {};
  }
  std::vector<EventListener> program;
  std::vector<std::string> windows;
  {
    std::lock_guard lock(shared_->listeners_mutex);
    for (const auto& [id, entry] : shared_->app_listeners)
      if (entry.first == name) program.push_back(entry.second);
    for (const auto& [id, listener] : shared_->page_listeners)
      if (listener.event == name &&
          std::find(windows.begin(), windows.end(), listener.window_label) == windows.end())
        windows.push_back(listener.window_label);
  }
  // Pages: one delivery per window that listens; the page API object fans it out to its listeners.
  Status result;
  auto script = detail::event_delivery_script(name, payload);
  for (const auto& label : windows) {
    if (!shared_->backend->has_window(label)) continue;
    if (auto s = shared_->backend->eval(label, script); !s && result) result = s;
  }
  for (const auto& listener : program) listener(payload);
  return result;
}

Status App::exit(int code) const {
  auto shared = shared_;
  run_on_main_thread([shared, code] { shared->backend->quit(code); });
  return {};
}

void App::restart() const {
  for (auto& [type, service] : shared_->services) service->cleanup();
  ProcessEnd end{ProcessEnd::Kind::Restart, 0, ""};
  if (auto spawned = shared_->backend->spawn_self(shared_->args); !spawned)
    end.message = "failed to restart app: " + spawned.error().message;
  if (shared_->end_process) shared_->end_process(end);
  if (!end.message.empty()) std::fprintf(stderr, "%s\n", end.message.c_str());
  detail::exit_now(0);
}

void App::run_on_main_thread(std::function<void()> work) const {
  if (shared_->backend->on_main_thread())
    work();
  else
    shared_->backend->post(std::move(work));
}

bool App::on_main_thread() const {
  return shared_->backend->on_main_thread();
}
AsyncRuntime& App::async() const {
  return shared_->backend->async();
}
const std::vector<std::string>& App::args() const {
  return shared_->args;
}

}  // namespace platform
