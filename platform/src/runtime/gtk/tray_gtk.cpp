#include "tray_gtk.h"

#include <unistd.h>

#include "callback_guard_gtk.h"
#include "icon_gtk.h"

namespace platform::gtk {

namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

constexpr const char* kItemXml = R"xml(<node>
 <interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <property name="XAyatanaLabel" type="s" access="read"/>
  <property name="XAyatanaLabelGuide" type="s" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewAttentionIcon"/>
  <signal name="NewOverlayIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
  <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
 </interface>
</node>)xml";

GDBusInterfaceInfo* item_interface() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  return node ? node->interfaces[0] : nullptr;
}

GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

TrayItem::TrayItem(const TrayIconBuilder::Options& options, int index, TrayEventSink on_event, MenuActivated on_menu)
    : id_(options.id),
      tooltip_(options.tooltip),
      icon_(options.icon),
      item_is_menu_(options.show_menu_on_left_click),
      on_event_(std::move(on_event)),
      bus_name_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(index)),
      object_path_(index == 1 ? "/StatusNotifierItem" : "/StatusNotifierItem" + std::to_string(index)),
      menu_("/MenuBar/" + std::to_string(index), std::move(on_menu)) {
  menu_.set_menu(options.menu);
}

void TrayItem::connect() {
  if (connected_) return;
  connected_ = true;
  GError* error = nullptr;
  bus_ = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus_) {
    // No session bus: the item keeps its state and stays invisible.
    g_clear_error(&error);
    return;
  }
  static const GDBusInterfaceVTable vtable{on_method_call, on_get_property, nullptr, {}};
  registration_ = g_dbus_connection_register_object(bus_.get(), object_path_.c_str(), item_interface(), &vtable,
                                                    this, nullptr, &error);
  if (!registration_) {
    g_warning("tray %s: %s", id_.c_str(), error ? error->message : "cannot register");
    g_clear_error(&error);
    return;
  }
  owner_id_ = g_bus_own_name_on_connection(bus_.get(), bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, nullptr,
                                           nullptr, nullptr, nullptr);
  // Registers now if a watcher runs, and again whenever one (re)appears.
  watch_id_ = g_bus_watch_name_on_connection(bus_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                             on_watcher_appeared, nullptr, this, nullptr);
}

TrayItem::~TrayItem() {
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (owner_id_) g_bus_unown_name(owner_id_);
  if (registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
}

void TrayItem::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
  guarded("tray watcher", [&] { static_cast<TrayItem*>(data)->register_with_watcher(); });
}

void TrayItem::register_with_watcher() {
  // The first item is found by its bus name; further ones by their object path on our connection.
  std::string service = object_path_ == "/StatusNotifierItem" ? bus_name_ : object_path_;
  g_dbus_connection_call(bus_.get(), kWatcherName, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                         "RegisterStatusNotifierItem", g_variant_new("(s)", service.c_str()), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

void TrayItem::emit(const char* signal, GVariant* args) {
  if (!registration_) {
    if (args) g_variant_unref(g_variant_ref_sink(args));
    return;
  }
  g_dbus_connection_emit_signal(bus_.get(), nullptr, object_path_.c_str(), kItemInterface, signal, args, nullptr);
}

void TrayItem::set_title(std::optional<std::string> title) {
  title_ = std::move(title);
  emit("NewTitle");
  emit("XAyatanaNewLabel", g_variant_new("(ss)", title_ ? title_->c_str() : "", ""));
}

void TrayItem::set_visible(bool visible) {
  visible_ = visible;
  emit("NewStatus", g_variant_new("(s)", visible_ ? "Active" : "Passive"));
}

void TrayItem::set_tooltip(std::optional<std::string> tooltip) {
  tooltip_ = std::move(tooltip);
  emit("NewToolTip");
}

void TrayItem::set_icon(std::optional<Image> icon) {
  icon_ = std::move(icon);
  emit("NewIcon");
}

void TrayItem::set_menu(std::optional<Menu> menu) { menu_.set_menu(menu); }

GVariant* TrayItem::pixmaps() const {
  if (!icon_) return empty_pixmaps();
  std::vector<std::uint8_t> argb = argb_network_order(*icon_);
  if (argb.empty()) return empty_pixmaps();
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  g_variant_builder_add(&builder, "(ii@ay)", static_cast<gint32>(icon_->width), static_cast<gint32>(icon_->height),
                        bytes);
  return g_variant_builder_end(&builder);
}

GVariant* TrayItem::property(const std::string& name) const {
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(id_.c_str());
  if (name == "Title") {
    if (title_) return g_variant_new_string(title_->c_str());
    const char* app = g_get_application_name();
    return g_variant_new_string(app ? app : id_.c_str());
  }
  if (name == "Status") return g_variant_new_string(visible_ ? "Active" : "Passive");
  if (name == "XAyatanaLabel") return g_variant_new_string(title_ ? title_->c_str() : "");
  if (name == "XAyatanaLabelGuide") return g_variant_new_string("");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconPixmap") return pixmaps();
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmaps();
  if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" || name == "AttentionMovieName")
    return g_variant_new_string("");
  if (name == "ToolTip")
    return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), tooltip_ ? tooltip_->c_str() : "", "");
  if (name == "ItemIsMenu") return g_variant_new_boolean(item_is_menu_);
  if (name == "Menu") return g_variant_new_object_path(menu_.path().c_str());
  return nullptr;
}

GVariant* TrayItem::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                    GError** error, gpointer data) {
  auto* self = static_cast<TrayItem*>(data);
  GVariant* value = guarded("tray property", static_cast<GVariant*>(nullptr), [&] { return self->property(name); });
  if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  return value;
}

void TrayItem::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                              GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<TrayItem*>(data);
  std::string name(method);
  g_dbus_method_invocation_return_value(invocation, nullptr);
  guarded("tray method", [&] {
    TrayIconEvent event;
    event.id = self->id_;
    event.kind = TrayIconEvent::Kind::Click;
    event.state = ButtonState::Up;
    if (name == "Activate")
      event.button = MouseButton::Left;
    else if (name == "ContextMenu")
      event.button = MouseButton::Right;
    else if (name == "SecondaryActivate")
      event.button = MouseButton::Middle;
    else
      return;
    if (self->on_event_) self->on_event_(event);
  });
}

}  // namespace platform::gtk
