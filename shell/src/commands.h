// The program's four page commands.
#pragma once

#include "platform/app.h"

namespace velvaro {

// The command hook: true for desktop_notify, desktop_set_badge, desktop_set_context and
// desktop_focus_window (after the call has been answered); false for any other name (unanswered).
bool dispatch_command(const platform::App& app, platform::Invoke& call);

}  // namespace velvaro
