// Whether web views composite on the GPU. Accelerated compositing only pays where a real GPU does the
// work: through a software GL driver it costs start-up time and tens of megabytes in every process.
// Decided once per process from what the system shows without making a GL context.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::gtk {

// What the decision rests on.
struct RenderNode {
  std::string path;    // /dev/dri/renderD128
  std::string driver;  // the kernel driver's name, "" when unknown
  bool usable = false; // this user may open it for reading and writing
};
struct CompositingFacts {
  std::optional<std::string> override_value;  // VELVARO_HARDWARE_ACCELERATION
  bool software_gl_forced = false;            // Mesa told by its environment to draw in software
  std::vector<RenderNode> render_nodes;
};

struct CompositingChoice {
  bool accelerated = false;
  std::string reason;  // for the debug log
};

// The environment variable by which a user overrides the choice: "on" or "off" (anything else is ignored).
inline constexpr const char* kHardwareAccelerationVariable = "VELVARO_HARDWARE_ACCELERATION";

CompositingChoice choose_compositing(const CompositingFacts& facts);

// Reads the facts of this process and system (environment, /dev/dri, /sys/class/drm).
CompositingFacts probe_compositing_facts();

// The choice of this process: probed and logged (GLib debug, domain "velvaro") on the first call only.
const CompositingChoice& compositing_choice();

}  // namespace platform::gtk
