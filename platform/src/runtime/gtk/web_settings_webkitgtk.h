// What every web view of the runtime is set to beyond its window's own options: the compositing
// choice of this process.
#pragma once

#include <webkit2/webkit2.h>

namespace platform::gtk {

void apply_view_settings(WebKitSettings* settings);

}  // namespace platform::gtk
