// Update checks through the framework's update service: the background task, one task per manual
// request, and the announcement of an installed update.
#pragma once

#include <chrono>

#include "platform/app.h"

namespace velvaro {

inline constexpr std::chrono::seconds kFirstUpdateCheckDelay{15};
inline constexpr std::chrono::seconds kUpdateCheckInterval{14400};

// One check: find, download, verify and install; the outcome is told to the user (interactive) or,
// for a failed background check, written to standard error. Never fails.
platform::Task<void> check_and_install_update(platform::App app, bool interactive);
// 15 s, then a check, then 14400 s counted from the end of each check, for ever.
platform::Task<void> periodic_update_task(platform::App app);
// One interactive check.
platform::Task<void> manual_update_task(platform::App app);
// Relabels and enables the restart items, then tells the user.
void announce_update_installed(const platform::App& app);

}  // namespace velvaro
