// Desktop notifications of the shell: title, optional body, the sound "Default". Fire and forget.
#pragma once

#include <optional>
#include <string>

#include "platform/app.h"

namespace velvaro {

void show_notification(const platform::App& app, const std::string& title, std::optional<std::string> body);

}  // namespace velvaro
