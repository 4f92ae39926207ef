#include "window_state_file.h"

#include <cmath>
#include <limits>

#include "platform/json.h"

namespace platform::services {
namespace {

// Marks the file as ours, so that a foreign JSON file of the same name is not taken for a state.
constexpr const char* kFormat = "velvaro-window-state";
constexpr int kVersion = 1;
// Larger sizes are no screen's: such a value can only come from a damaged or foreign file.
constexpr double kMaxExtent = 100000;

bool read_int(const Json& entry, const char* key, int& out) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_number_integer()) return false;
  auto value = it->get<std::int64_t>();
  if (value < -kMaxExtent || value > kMaxExtent) return false;
  out = static_cast<int>(value);
  return true;
}

bool read_extent(const Json& entry, const char* key, double& out) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_number()) return false;
  out = it->get<double>();
  return std::isfinite(out) && out > 0 && out <= kMaxExtent;
}

bool read_flag(const Json& entry, const char* key, bool& out) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

}  // namespace

std::string encode_window_states(const SavedWindows& windows) {
  Json entries = Json::object();
  for (const auto& [label, g] : windows) {
    entries[label] = Json{{"x", g.x},
                          {"y", g.y},
                          {"width", g.width},
                          {"height", g.height},
                          {"maximized", g.maximized},
                          {"visible", g.visible},
                          {"decorations", g.decorated},
                          {"fullscreen", g.fullscreen}};
  }
  Json document{{"format", kFormat}, {"version", kVersion}, {"windows", std::move(entries)}};
  // Labels are the program's own; replace rather than throw should one ever not be UTF-8.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<SavedWindows> decode_window_states(std::string_view text) {
  Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object() || document.size() != 3) return std::nullopt;
  auto format = document.find("format");
  auto version = document.find("version");
  auto windows = document.find("windows");
  if (format == document.end() || *format != kFormat || version == document.end() || *version != kVersion ||
      windows == document.end() || !windows->is_object())
    return std::nullopt;
  SavedWindows saved;
  for (const auto& [label, entry] : windows->items()) {
    SavedWindow g;
    if (!entry.is_object() || entry.size() != 8 || !read_int(entry, "x", g.x) || !read_int(entry, "y", g.y) ||
        !read_extent(entry, "width", g.width) || !read_extent(entry, "height", g.height) ||
        !read_flag(entry, "maximized", g.maximized) || !read_flag(entry, "visible", g.visible) ||
        !read_flag(entry, "decorations", g.decorated) || !read_flag(entry, "fullscreen", g.fullscreen))
      return std::nullopt;
    saved.emplace(label, g);
  }
  return saved;
}

}  // namespace platform::services
