#include "compositing_policy.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform::gtk {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Kernel drivers that give a render node but no GPU behind it: Mesa draws in software there.
bool is_software_driver(std::string_view driver) {
  constexpr std::array<std::string_view, 4> kSoftware{"vgem", "vkms", "udl", "evdi"};
  return std::ranges::find(kSoftware, driver) != kSoftware.end();
}

bool env_says_software() {
  auto value = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? lower(v) : std::string();
  };
  std::string always = value("LIBGL_ALWAYS_SOFTWARE");
  if (!always.empty() && always != "0" && always != "false") return true;
  std::string gallium = value("GALLIUM_DRIVER");
  if (gallium == "llvmpipe" || gallium == "softpipe" || gallium == "swr") return true;
  std::string loader = value("MESA_LOADER_DRIVER_OVERRIDE");
  return loader == "swrast" || loader == "kms_swrast" || loader == "llvmpipe" || loader == "softpipe";
}

}  // namespace

CompositingChoice choose_compositing(const CompositingFacts& facts) {
  if (facts.override_value) {
    std::string v = lower(*facts.override_value);
    if (v == "on") return {true, std::string(kHardwareAccelerationVariable) + "=on"};
    if (v == "off") return {false, std::string(kHardwareAccelerationVariable) + "=off"};
  }
  if (facts.software_gl_forced) return {false, "software GL requested by the environment"};
  for (const RenderNode& node : facts.render_nodes) {
    if (!node.usable || is_software_driver(node.driver)) continue;
    return {true, "GPU render node " + node.path + (node.driver.empty() ? "" : " (" + node.driver + ")")};
  }
  if (facts.render_nodes.empty()) return {false, "no GPU render node"};
  return {false, "no usable GPU render node"};
}

CompositingFacts probe_compositing_facts() {
  CompositingFacts facts;
  if (const char* v = std::getenv(kHardwareAccelerationVariable)) facts.override_value = v;
  facts.software_gl_forced = env_says_software();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with("renderD")) continue;
    RenderNode node;
    node.path = entry.path().string();
    node.usable = access(node.path.c_str(), R_OK | W_OK) == 0;
    std::error_code link_ec;
    auto driver = std::filesystem::read_symlink("/sys/class/drm/" + name + "/device/driver", link_ec);
    if (!link_ec) node.driver = driver.filename().string();
    facts.render_nodes.push_back(std::move(node));
  }
  std::ranges::sort(facts.render_nodes, {}, &RenderNode::path);
  return facts;
}

const CompositingChoice& compositing_choice() {
  static const CompositingChoice choice = [] {
    CompositingChoice c = choose_compositing(probe_compositing_facts());
    g_log("velvaro", G_LOG_LEVEL_DEBUG, "hardware acceleration %s: %s", c.accelerated ? "on" : "off",
          c.reason.c_str());
    return c;
  }();
  return choice;
}

}  // namespace platform::gtk
