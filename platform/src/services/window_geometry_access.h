// The window-state service's reach into the runtime: read and set a window's geometry by label.
#pragma once

#include <cstdint>
#include <string>

#include "core/runtime_backend.h"
#include "platform/app.h"

namespace platform::services {

Result<detail::WindowGeometry> read_window_geometry(const App& app, const std::string& label);
Status apply_window_geometry(const App& app, const std::string& label, const detail::WindowGeometry& geometry,
                             std::uint32_t flags);

}  // namespace platform::services
