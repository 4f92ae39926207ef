// The page's window module ("plugin:window|…"). Every call names its window by `label` (text), or
// else means the calling window. Positions and sizes are physical pixels:
//   queries   inner_size, outer_size -> {width, height}; inner_position, outer_position,
//             cursor_position -> {x, y}; is_maximized, is_minimized, is_visible, is_decorated,
//             is_fullscreen, is_focused, is_always_on_top, is_resizable, is_closable, is_minimizable,
//             is_maximizable, is_enabled -> bool; scale_factor -> number; theme -> "light" | "dark";
//             title -> text; get_all_windows -> [label, …];
//             available_monitors -> [monitor]; current_monitor, primary_monitor,
//             monitor_from_point {x, y} -> monitor | null, where a monitor is
//             {name, position, size, workArea: {position, size}, scaleFactor}
//   actions   minimize, toggle_maximize, internal_toggle_maximize, close, start_dragging -> null
#include <array>

#include "page_module.h"

namespace platform::detail {
namespace {

std::string label_of(const ModuleCall& c) {
  return text_arg(c.args, "label").value_or(c.call.caller.window_label);
}

Json point_json(int x, int y) {
  return Json{{"x", x}, {"y", y}};
}
Json size_json(const PhysicalRect& r) {
  return Json{{"width", r.width}, {"height", r.height}};
}

Json monitor_json(const MonitorInfo& m) {
  return Json{{"name", m.name ? Json(*m.name) : Json(nullptr)},
              {"position", point_json(m.area.x, m.area.y)},
              {"size", size_json(m.area)},
              {"workArea",
               {{"position", point_json(m.work_area.x, m.work_area.y)}, {"size", size_json(m.work_area)}}},
              {"scaleFactor", m.scale_factor}};
}

Json optional_monitor_json(const std::optional<MonitorInfo>& m) {
  return m ? monitor_json(*m) : Json(nullptr);
}

// Answers with what `pick` takes from a backend result, or with the backend's error.
template <class T, class Pick>
void answer_with(const ModuleCall& c, const Result<T>& result, Pick pick) {
  if (!result) return c.reject(result.error().message);
  c.resolve(pick(*result));
}

template <bool WindowGeometry::*Flag>
void geometry_flag(const ModuleCall& c) {
  answer_with(c, c.backend().geometry(label_of(c)), [](const WindowGeometry& g) { return g.*Flag; });
}

template <bool WindowTraits::*Flag>
void trait_flag(const ModuleCall& c) {
  answer_with(c, c.backend().window_traits(label_of(c)), [](const WindowTraits& t) { return t.*Flag; });
}

template <PhysicalRect WindowFrame::*Part>
void frame_position(const ModuleCall& c) {
  answer_with(c, c.backend().window_frame(label_of(c)),
              [](const WindowFrame& f) { return point_json((f.*Part).x, (f.*Part).y); });
}

template <PhysicalRect WindowFrame::*Part>
void frame_size(const ModuleCall& c) {
  answer_with(c, c.backend().window_frame(label_of(c)),
              [](const WindowFrame& f) { return size_json(f.*Part); });
}

void scale_factor(const ModuleCall& c) {
  answer_with(c, c.backend().window_traits(label_of(c)),
              [](const WindowTraits& t) { return t.scale_factor; });
}

void theme(const ModuleCall& c) {
  answer_with(c, c.backend().theme(label_of(c)), [](Theme t) { return t == Theme::Dark ? "dark" : "light"; });
}

void title(const ModuleCall& c) {
  answer(c.call, c.backend().title(label_of(c)));
}

void all_windows(const ModuleCall& c) {
  answer(c.call, c.backend().window_labels());
}

void available_monitors(const ModuleCall& c) {
  answer_with(c, c.backend().monitors(), [](const std::vector<MonitorInfo>& all) {
    Json out = Json::array();
    for (const auto& m : all) out.push_back(monitor_json(m));
    return out;
  });
}

void primary_monitor(const ModuleCall& c) {
  answer_with(c, c.backend().monitors(), [](const std::vector<MonitorInfo>& all) {
    for (const auto& m : all)
      if (m.primary) return monitor_json(m);
    return Json(nullptr);
  });
}

void current_monitor(const ModuleCall& c) {
  answer_with(c, c.backend().current_monitor(label_of(c)), optional_monitor_json);
}

void monitor_from_point(const ModuleCall& c) {
  auto x = number_arg(c.args, "x");
  auto y = number_arg(c.args, "y");
  if (!x || !y) return c.reject_op("needs the point as numbers `x` and `y`");
  answer_with(c, c.backend().monitors(), [&](const std::vector<MonitorInfo>& all) {
    for (const auto& m : all) {
      const auto& a = m.area;
      if (*x >= a.x && *x < a.x + a.width && *y >= a.y && *y < a.y + a.height) return monitor_json(m);
    }
    return Json(nullptr);
  });
}

void cursor_position(const ModuleCall& c) {
  answer_with(c, c.backend().cursor_position(), [](const PhysicalPoint& p) { return point_json(p.x, p.y); });
}

template <Status (RuntimeBackend::*Action)(const std::string&)>
void action(const ModuleCall& c) {
  answer(c.call, (c.backend().*Action)(label_of(c)));
}

constexpr std::array kWindowOperations = {
    Operation{"activity_name", nullptr, "is only available on Android: desktop windows have no activity"},
    Operation{"available_monitors", available_monitors},
    Operation{"close", action<&RuntimeBackend::close>},
    Operation{"current_monitor", current_monitor},
    Operation{"cursor_position", cursor_position},
    Operation{"get_all_windows", all_windows},
    Operation{"inner_position", frame_position<&WindowFrame::inner>},
    Operation{"inner_size", frame_size<&WindowFrame::inner>},
    Operation{"internal_toggle_maximize", action<&RuntimeBackend::toggle_maximize>},
    Operation{"is_always_on_top", trait_flag<&WindowTraits::always_on_top>},
    Operation{"is_closable", trait_flag<&WindowTraits::closable>},
    Operation{"is_decorated", geometry_flag<&WindowGeometry::decorated>},
    Operation{"is_enabled", trait_flag<&WindowTraits::enabled>},
    Operation{"is_focused", trait_flag<&WindowTraits::focused>},
    Operation{"is_fullscreen", geometry_flag<&WindowGeometry::fullscreen>},
    Operation{"is_maximizable", trait_flag<&WindowTraits::maximizable>},
    Operation{"is_maximized", geometry_flag<&WindowGeometry::maximized>},
    Operation{"is_minimizable", trait_flag<&WindowTraits::minimizable>},
    Operation{"is_minimized", geometry_flag<&WindowGeometry::minimized>},
    Operation{"is_resizable", trait_flag<&WindowTraits::resizable>},
    Operation{"is_visible", geometry_flag<&WindowGeometry::visible>},
    Operation{"minimize", action<&RuntimeBackend::minimize>},
    Operation{"monitor_from_point", monitor_from_point},
    Operation{"outer_position", frame_position<&WindowFrame::outer>},
    Operation{"outer_size", frame_size<&WindowFrame::outer>},
    Operation{"primary_monitor", primary_monitor},
    Operation{"scale_factor", scale_factor},
    Operation{"scene_identifier", nullptr, "is only available on iOS: desktop windows have no scene"},
    Operation{"start_dragging", action<&RuntimeBackend::start_dragging>},
    Operation{"theme", theme},
    Operation{"title", title},
    Operation{"toggle_maximize", action<&RuntimeBackend::toggle_maximize>},
};

}  // namespace

void handle_window_module(const std::shared_ptr<AppShared>& shared, std::string_view op, Invoke& call) {
  run_operation(kWindowOperations, shared, "window", op, call);
}

}  // namespace platform::detail
