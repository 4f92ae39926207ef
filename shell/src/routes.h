// In-app routes, navigation, deep links and the single-instance hand-off.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/url.h"

namespace velvaro {

// "/" + workspace + route, or "/app" while no workspace is set.
std::string route_path(const platform::App& app, std::string_view route);
// focus_main_window, then "window.location.assign(<server URL + route as JSON string>);" in main.
void navigate(const platform::App& app, const std::string& route);
// show, unminimize, set focus on main; each sent whatever became of the one before.
void focus_main_window(const platform::App& app);
// The in-app route for a deep link.
std::string deep_link_route(const platform::Url& url);
// Listener of "deep-link://new-url": a JSON array of URL texts, followed whole or not at all.
void deep_link_listener(const platform::App& app, const platform::Json& payload);
// A later start's argument list and working directory.
void single_instance_callback(const platform::App& app, std::vector<std::string> args, std::string cwd);

}  // namespace velvaro
