#include "routes.h"

#include "app_state.h"
#include "platform/services/deep_link.h"

namespace velvaro {
namespace {

constexpr const char* kMainWindow = "main";
constexpr const char* kAppRoute = "/app";

}  // namespace

std::string route_path(const platform::App& app, std::string_view route) {
  auto& state = app.state<AppState>();
  std::optional<std::string> workspace;
  {
    auto lock = state.workspace.lock();
    workspace = *lock;
  }
  if (!workspace) return kAppRoute;
  return "/" + *workspace + std::string(route);
}

void navigate(const platform::App& app, const std::string& route) {
  focus_main_window(app);
  const std::string target = app.state<AppState>().server_url + route;
  auto main = app.get_window(kMainWindow);
  if (!main) return;
  (void)main->eval("window.location.assign(" + platform::json_string_literal(target) + ");");
}

void focus_main_window(const platform::App& app) {
  auto main = app.get_window(kMainWindow);
  if (!main) return;
  // Each request goes out whatever became of the one before.
  (void)main->show();
  (void)main->unminimize();
  (void)main->set_focus();
}

std::string deep_link_route(const platform::Url& url) {
  const std::string host = url.host().value_or("");
  std::string path = url.path();
  while (!path.empty() && path.back() == '/') path.pop_back();
  const std::string route = host.empty() || host == "open" ? path : "/" + host + path;
  if (route.size() < 2 || route.front() != '/') return kAppRoute;
  return route;
}

void deep_link_listener(const platform::App& app, const platform::Json& payload) {
  // The payload is the array itself, or its JSON text.
  platform::Json list = payload;
  if (payload.is_string()) {
    auto parsed = platform::parse_json_strict(payload.get_ref<const std::string&>());
    if (!parsed) return;
    list = std::move(*parsed);
  }
  if (!list.is_array()) return;
  // Followed whole or not at all: every entry must be a URL before any is followed.
  std::vector<platform::Url> urls;
  urls.reserve(list.size());
  for (const auto& entry : list) {
    if (!entry.is_string()) return;
    auto url = platform::Url::parse(entry.get_ref<const std::string&>());
    if (!url) return;
    urls.push_back(std::move(*url));
  }
  for (const auto& url : urls) navigate(app, deep_link_route(url));
}

void single_instance_callback(const platform::App& app, std::vector<std::string> args, std::string /*cwd*/) {
  if (auto* deep_link = app.service<platform::DeepLink>()) {
    if (auto link = deep_link->link_from_args(args)) {
      (void)app.emit(platform::kDeepLinkEvent, platform::Json::array({link->href()}));
    }
  }
  focus_main_window(app);
}

}  // namespace velvaro
