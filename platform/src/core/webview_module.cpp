// The page's web-view module ("plugin:webview|…"). Each window holds one web view with the
// window's label.
//   get_all_webviews -> [{label, windowLabel}, …]; webview_position {label?} -> {x, y} inside the
//   window's client area; webview_size {label?} -> {width, height} (physical pixels)
#include <array>

#include "page_module.h"

namespace platform::detail {
namespace {

std::string label_of(const ModuleCall& c) {
  return text_arg(c.args, "label").value_or(c.call.caller.webview_label);
}

void all_webviews(const ModuleCall& c) {
  auto labels = c.backend().window_labels();
  if (!labels) return c.reject(labels.error().message);
  Json out = Json::array();
  for (const auto& l : *labels) out.push_back(Json{{"label", l}, {"windowLabel", l}});
  c.resolve(out);
}

void position(const ModuleCall& c) {
  auto r = c.backend().webview_bounds(label_of(c));
  if (!r) return c.reject(r.error().message);
  c.resolve(Json{{"x", r->x}, {"y", r->y}});
}

void size(const ModuleCall& c) {
  auto r = c.backend().webview_bounds(label_of(c));
  if (!r) return c.reject(r.error().message);
  c.resolve(Json{{"width", r->width}, {"height", r->height}});
}

constexpr std::array kWebviewOperations = {
    Operation{"get_all_webviews", all_webviews},
    Operation{"internal_toggle_devtools", nullptr,
              "is not supported: the program is built without the web view's developer tools"},
    Operation{"webview_position", position},
    Operation{"webview_size", size},
};

}  // namespace

void handle_webview_module(const std::shared_ptr<AppShared>& shared, std::string_view op, Invoke& call) {
  run_operation(kWebviewOperations, shared, "webview", op, call);
}

}  // namespace platform::detail
