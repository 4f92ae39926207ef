// Sends org.freedesktop.Notifications.Notify on the session bus.
#pragma once

#include "notification_call.h"
#include "platform/error.h"

namespace platform::services {

// Hands the call to the session bus and returns without waiting for the server: callable from any
// thread, never blocks on a slow or missing server (whose absence is then not reported). An error
// when there is no session bus.
Status send_notify(const NotifyCall& call);

}  // namespace platform::services
