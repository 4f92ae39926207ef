#include "commands.h"

#include <cstdint>
#include <optional>
#include <string>

#include "app_state.h"
#include "badge.h"
#include "notifications.h"
#include "routes.h"

namespace velvaro {
namespace {

constexpr const char* kMainWindow = "main";
constexpr const char* kMainTray = "main-tray";

// Unwraps a decoded parameter, or rejects the call with the decoding error's text.
template <class T>
std::optional<T> take(platform::Invoke& call, platform::Result<T> decoded) {
  if (!decoded) {
    call.responder.reject(platform::Json(decoded.error().message));
    return std::nullopt;
  }
  return std::move(*decoded);
}

void desktop_notify(const platform::App& app, platform::Invoke& call) {
  auto title = take(call, platform::arg_text(call, "title"));
  if (!title) return;
  auto body = take(call, platform::arg_optional_text(call, "body"));
  if (!body) return;
  // Decoded for its type only; it has no effect.
  if (!take(call, platform::arg_optional_text(call, "url"))) return;

  show_notification(app, *title, std::move(*body));
  if (auto main = app.get_window(kMainWindow)) {
    (void)main->request_user_attention(platform::AttentionKind::Informational);
  }
  call.responder.resolve(nullptr);
}

void desktop_set_badge(const platform::App& app, platform::Invoke& call) {
  auto count = take(call, platform::arg_i64(call, "count"));
  if (!count) return;

  if (auto main = app.get_window(kMainWindow)) {
    if (*count <= 0) {
      (void)main->set_overlay_icon(std::nullopt);
    } else {
      (void)main->set_overlay_icon(render_badge(*count));
    }
  }
  if (auto tray = app.tray_by_id(kMainTray)) {
    (void)tray->set_tooltip(*count > 0 ? "Velvaro \u2014 " + std::to_string(*count) + " ungelesen"
                                       : std::string("Velvaro"));
  }
  call.responder.resolve(nullptr);
}

void desktop_set_context(const platform::App& app, platform::Invoke& call) {
  auto state = app.try_state<AppState>();
  if (!state) {
    call.responder.reject(
        platform::Json("state for parameter `state` of command `desktop_set_context` is not managed"));
    return;
  }
  auto workspace = take(call, platform::arg_optional_text(call, "workspace"));
  if (!workspace) return;
  {
    auto lock = state->workspace.lock();
    *lock = std::move(*workspace);
  }
  call.responder.resolve(nullptr);
}

void desktop_focus_window(const platform::App& app, platform::Invoke& call) {
  focus_main_window(app);
  call.responder.resolve(nullptr);
}

}  // namespace

bool dispatch_command(const platform::App& app, platform::Invoke& call) {
  const std::string& name = call.command;
  if (name == "desktop_notify") {
    desktop_notify(app, call);
  } else if (name == "desktop_set_badge") {
    desktop_set_badge(app, call);
  } else if (name == "desktop_set_context") {
    desktop_set_context(app, call);
  } else if (name == "desktop_focus_window") {
    desktop_focus_window(app, call);
  } else {
    return false;
  }
  return true;
}

}  // namespace velvaro
