#include "web_settings_webkitgtk.h"

#include "compositing_policy.h"

namespace platform::gtk {

void apply_view_settings(WebKitSettings* settings) {
  // Where a GPU is there, WebKit's own default (accelerated) stays.
  if (!compositing_choice().accelerated)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace platform::gtk
