#include "notification_server.h"

#include <chrono>

namespace services_test {
namespace {

constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  </interface>
</node>)";

}  // namespace

NotificationServer::NotificationServer() {
  thread_ = std::thread([this] { run(); });
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return started_; });
}

NotificationServer::~NotificationServer() {
  if (loop_) g_main_context_invoke(context_, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; }, loop_);
  thread_.join();
}

void NotificationServer::run() {
  context_ = g_main_context_new();
  g_main_context_push_thread_default(context_);
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (address) {
    connection_ = g_dbus_connection_new_for_address_sync(
        address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
  }
  if (connection_) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable{&NotificationServer::on_method, nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications", node->interfaces[0], &vtable,
                                      this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) {
      guint32 result = 0;
      g_variant_get(reply, "(u)", &result);
      owns_name_ = result == 1;
      g_variant_unref(reply);
    }
    loop_ = g_main_loop_new(context_, FALSE);
  }
  {
    std::lock_guard lock(mutex_);
    started_ = true;
  }
  changed_.notify_all();
  if (loop_) {
    g_main_loop_run(loop_);
    g_main_loop_unref(loop_);
  }
  if (connection_) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

void NotificationServer::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self_pointer) {
  auto* self = static_cast<NotificationServer*>(self_pointer);
  if (g_strcmp0(method, "GetCapabilities") == 0) {
    const gchar* caps[] = {"body", "sound", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    return;
  }
  NotifyRecord record;
  const gchar *app_name, *icon, *summary, *body;
  GVariantIter* actions;
  GVariantIter* hints;
  g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app_name, &record.replaces_id, &icon, &summary, &body, &actions,
                &hints, &record.expire_timeout);
  record.app_name = app_name;
  record.app_icon = icon;
  record.summary = summary;
  record.body = body;
  const gchar* action;
  while (g_variant_iter_next(actions, "&s", &action)) record.actions.emplace_back(action);
  const gchar* key;
  GVariant* value;
  while (g_variant_iter_next(hints, "{&sv}", &key, &value)) {
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) record.string_hints[key] = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
  }
  g_variant_iter_free(actions);
  g_variant_iter_free(hints);
  {
    std::lock_guard lock(self->mutex_);
    self->records_.push_back(std::move(record));
  }
  self->changed_.notify_all();
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
}

std::vector<NotifyRecord> NotificationServer::wait_for(std::size_t count) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::seconds(5), [&] { return records_.size() >= count; });
  return records_;
}

}  // namespace services_test
