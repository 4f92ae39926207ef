#include "window_geometry_access.h"

#include "core/app_shared.h"
#include "platform/services/window_state.h"

namespace platform::services {

Result<detail::WindowGeometry> read_window_geometry(const App& app, const std::string& label) {
  const auto& shared = app.shared();
  if (!shared || !shared->backend) return fail("no runtime");
  return shared->backend->geometry(label);
}

Status apply_window_geometry(const App& app, const std::string& label, const detail::WindowGeometry& geometry,
                             std::uint32_t flags) {
  const auto& shared = app.shared();
  if (!shared || !shared->backend) return fail("no runtime");
  // Only the flagged parts change; the rest stays as the window was created, whatever the runtime
  // does with the flags itself.
  auto current = shared->backend->geometry(label);
  if (!current) return std::unexpected(current.error());
  detail::WindowGeometry merged = *current;
  if (flags & kStateSize) {
    merged.width = geometry.width;
    merged.height = geometry.height;
  }
  if (flags & kStatePosition) {
    merged.x = geometry.x;
    merged.y = geometry.y;
  }
  if (flags & kStateMaximized) merged.maximized = geometry.maximized;
  if (flags & kStateVisible) merged.visible = geometry.visible;
  if (flags & kStateDecorations) merged.decorated = geometry.decorated;
  if (flags & kStateFullscreen) merged.fullscreen = geometry.fullscreen;
  return shared->backend->set_geometry(label, merged, flags);
}

}  // namespace platform::services
