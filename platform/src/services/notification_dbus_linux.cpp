#include "glib_holders_linux.h"
#include "notification_dbus_linux.h"

#include <mutex>

namespace platform::services {
namespace {

// GLib keeps the shared session connection only while someone holds it; dropped right after a call,
// it would close before its worker thread had sent the message. So it is held for the process.
GObjectPtr<GDBusConnection> session_bus(GErrorPtr& error) {
  static std::mutex mutex;
  static GObjectPtr<GDBusConnection> bus;
  std::lock_guard lock(mutex);
  if (!bus || g_dbus_connection_is_closed(bus.get())) bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, GErrorOut(error)));
  return GObjectPtr<GDBusConnection>(bus ? G_DBUS_CONNECTION(g_object_ref(bus.get())) : nullptr);
}

}  // namespace

Status send_notify(const NotifyCall& call) {
  GErrorPtr error;
  auto bus = session_bus(error);
  if (!bus) return fail("no session bus: " + error_text(error));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (call.sound_name) g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string(call.sound_name->c_str()));
  const gchar* const no_actions[] = {nullptr};
  GVariant* parameters = g_variant_new("(susss^as@a{sv}i)", call.app_name.c_str(), 0u, "", call.summary.c_str(),
                                       call.body.c_str(), no_actions, g_variant_builder_end(&hints), -1);
  // No callback: GIO then sends the message without expecting a reply, from whichever thread.
  g_dbus_connection_call(bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify", parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         nullptr, nullptr, nullptr);
  return {};
}

}  // namespace platform::services
