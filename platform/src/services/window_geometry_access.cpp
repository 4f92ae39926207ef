#include "window_geometry_access.h"

#include "core/app_shared.h"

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
  return shared->backend->set_geometry(label, geometry, flags);
}

}  // namespace platform::services
