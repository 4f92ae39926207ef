// The hooks of the window main: navigation, new windows, downloads.
#pragma once

#include <string>

#include "platform/app.h"
#include "platform/url.h"
#include "platform/window.h"

namespace velvaro {

bool navigation_filter(const platform::App& app, const std::string& server_origin, const platform::Url& url);
void new_window_filter(const platform::App& app, const platform::Url& url);
bool download_hook(const platform::App& app, const platform::Window& window, platform::DownloadEvent& event);
bool handle_download(const platform::App& app, platform::DownloadEvent& event);

}  // namespace velvaro
