// A window's web view: its own user content manager (the page scripts at document start, top-level
// document only, and the page bridge), the navigation, new-window and response decisions, the last
// button press (for dragging), script evaluation, zoom, and the reload of the start page after the
// web content process has ended.
//
// The navigation hook hears of the top-level document's navigations only. WebKitGTK's navigation
// policy does not tell a frame from the top document, so navigations are let through there and the
// hook is asked at the signals that only the top document raises: the start of its load and each
// redirect (a refused one is stopped before it commits), a load that fails because the web view
// cannot show the URL (mailto: and other schemes), and, as the last guard, the response of the top
// document's main resource, which never commits unless the hook allowed its URL. Frames load in
// place under the web's own rules and never reach the hook.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "crash_recovery.h"
#include "gobject_ptr_gtk.h"
#include "platform/window.h"
#include "window_host_gtk.h"

namespace platform::gtk {

struct ButtonPress {
  guint button = 0;
  double x_root = 0, y_root = 0;
  guint32 time = 0;
};

class PageView {
 public:
  PageView(WindowHost& host, WebKitWebContext* context, const WindowOptions& options);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
  WebKitWebView* view() const { return view_.get(); }
  const std::string& label() const { return label_; }
  const DownloadHook& download_hook() const { return on_download_; }

  // The first URI loaded is the start page, loaded again after the web content process has ended.
  void load(const std::string& uri);
  void eval(const std::string& script);
  void set_zoom(double factor);
  // The press that is still held, if any.
  std::optional<ButtonPress> held_press() const { return held_ ? std::optional(press_) : std::nullopt; }

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent event, const char* uri, GError* error,
                                 gpointer self);
  static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean on_reload_start_page(gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer self);

  void handle_message(JSCValue* value, WebKitScriptMessageReply* reply);
  bool navigation_allowed(const char* uri) const;
  // The hook's decision for the top document going to `uri`, asked once per URI and load.
  bool top_navigation_allowed(const char* uri);
  void document_changed();
  void new_window_requested(const char* uri) const;

  WindowHost& host_;
  std::string label_;
  std::string token_;
  NavigationHook on_navigation_;
  NewWindowHook on_new_window_;
  DownloadHook on_download_;
  GObjectPtr<WebKitUserContentManager> ucm_;
  GObjectPtr<WebKitWebView> view_;
  ButtonPress press_;
  bool held_ = false;
  std::string start_uri_;
  std::optional<std::string> approved_uri_;  // of the top document's current load
  std::optional<std::string> refused_uri_;
  detail::CrashBackoff crash_backoff_;
  guint reload_source_ = 0;
};

}  // namespace platform::gtk
