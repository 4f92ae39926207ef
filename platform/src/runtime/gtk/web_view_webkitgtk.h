// A window's web view: its own user content manager (the page scripts at document start, top-level
// document only, and the page bridge), the navigation, new-window and response decisions, the last
// button press (for dragging), script evaluation and zoom.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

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
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer self);

  void handle_message(JSCValue* value, WebKitScriptMessageReply* reply);
  bool navigation_allowed(const char* uri) const;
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
};

}  // namespace platform::gtk
