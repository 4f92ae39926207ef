#include "web_view_webkitgtk.h"

#include <libsoup/soup.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "callback_guard_gtk.h"
#include "page_message.h"
#include "platform/url.h"
#include "web_settings_webkitgtk.h"

namespace platform::gtk {

PageView::PageView(WindowHost& host, WebKitWebContext* context, const WindowOptions& options)
    : host_(host),
      label_(options.label),
      token_(detail::new_bridge_token()),
      on_navigation_(options.on_navigation),
      on_new_window_(options.on_new_window),
      on_download_(options.on_download),
      ucm_(adopt(webkit_user_content_manager_new())) {
  // Top-level document only: frames never get the page API object nor the token it holds.
  for (const std::string& source :
       detail::page_user_scripts(token_, label_, host_.page_scripts(), options.initialization_script)) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm_.get(), script);
    webkit_user_script_unref(script);
  }
  std::string signal = std::string("script-message-with-reply-received::") + detail::kBridgeHandlerName;
  g_signal_connect(ucm_.get(), signal.c_str(), G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm_.get(), detail::kBridgeHandlerName,
                                                                         nullptr);

  GObject* view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                        ucm_.get(), nullptr));
  view_ = adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
  WebKitSettings* settings = webkit_web_view_get_settings(view_.get());
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  apply_view_settings(settings);

  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_.get(), "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_.get(), "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(on_process_terminated), this);
  g_signal_connect(view_.get(), "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_.get(), "button-release-event", G_CALLBACK(on_button_release), this);
}

PageView::~PageView() {
  if (reload_source_ != 0) g_source_remove(reload_source_);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(ucm_.get(), this);
  webkit_user_content_manager_unregister_script_message_handler(ucm_.get(), detail::kBridgeHandlerName);
}

void PageView::load(const std::string& uri) {
  if (start_uri_.empty()) start_uri_ = uri;
  webkit_web_view_load_uri(view_.get(), uri.c_str());
}

void PageView::eval(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

void PageView::set_zoom(double factor) { webkit_web_view_set_zoom_level(view_.get(), factor); }

bool PageView::navigation_allowed(const char* uri) const {
  if (!on_navigation_) return true;
  auto url = Url::parse(uri ? uri : "");
  return url && on_navigation_(*url);
}

bool PageView::top_navigation_allowed(const char* uri) {
  std::string text = uri ? uri : "";
  if (approved_uri_ == text) return true;
  if (refused_uri_ == text) return false;
  bool allowed = navigation_allowed(uri);
  (allowed ? approved_uri_ : refused_uri_) = std::move(text);
  return allowed;
}

void PageView::document_changed() {
  if (detail::RuntimeEvents* events = host_.events()) events->on_document_changed(label_);
}

void PageView::new_window_requested(const char* uri) const {
  if (!on_new_window_) return;
  if (auto url = Url::parse(uri ? uri : "")) on_new_window_(*url);
}

namespace {
bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (!headers) return false;
  const char* disposition = soup_message_headers_get_one(headers, "Content-Disposition");
  return disposition && g_ascii_strncasecmp(disposition, "attachment", std::strlen("attachment")) == 0;
}
}  // namespace

gboolean PageView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer data) {
  auto* self = static_cast<PageView*>(data);
  return guarded("decide-policy", gboolean{FALSE}, [&]() -> gboolean {
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        // The top document's navigations are decided at its load signals (see the header); frames
        // navigate under the web's own rules.
        webkit_policy_decision_use(decision);
        return TRUE;
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
        // Never a second window: the hook only hears of it.
        auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
        webkit_policy_decision_ignore(decision);
        self->new_window_requested(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        // The web view would silently drop what it cannot show: such responses become downloads.
        auto* resp = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        bool main_resource = webkit_response_policy_decision_is_main_frame_main_resource(resp);
        // The last guard: the top document commits nothing the hook has not allowed.
        if (main_resource &&
            (self->refused_uri_ ||
             !self->top_navigation_allowed(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(resp))))) {
          webkit_policy_decision_ignore(decision);
          return TRUE;
        }
        bool download = is_attachment(webkit_response_policy_decision_get_response(resp)) ||
                        (main_resource && !webkit_response_policy_decision_is_mime_type_supported(resp));
        if (download)
          webkit_policy_decision_download(decision);
        else
          webkit_policy_decision_use(decision);
        return TRUE;
      }
      default:
        return FALSE;
    }
  });
}

GtkWidget* PageView::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  guarded("create", [&] {
    self->new_window_requested(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  });
  return nullptr;
}

void PageView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  guarded("load-changed", [&] {
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        self->approved_uri_.reset();
        self->refused_uri_.reset();
        [[fallthrough]];
      case WEBKIT_LOAD_REDIRECTED:
        if (!self->top_navigation_allowed(webkit_web_view_get_uri(view))) webkit_web_view_stop_loading(view);
        break;
      case WEBKIT_LOAD_COMMITTED:
        self->document_changed();
        break;
      default:
        break;
    }
  });
}

gboolean PageView::on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError*, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  // A load the hook stopped, or a URL it refuses now (mailto: and the like fail here), leaves the
  // page as it was, with no error page in its place. The hook is asked once per load at most for a
  // refusal, whatever URL text the failure reports.
  return guarded("load-failed", gboolean{FALSE},
                 [&] { return self->refused_uri_ || !self->top_navigation_allowed(uri) ? TRUE : FALSE; });
}

void PageView::on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  guarded("web-process-terminated", [&] {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    const char* what = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit" : "crashed";
    std::fprintf(stderr, "[webview] the web content process of window %s %s; loading the start page again\n",
                 self->label_.c_str(), what);
    std::fflush(stderr);
    self->document_changed();
    auto pause = self->crash_backoff_.next(detail::CrashBackoff::Clock::now());
    if (self->reload_source_ == 0)
      self->reload_source_ = g_timeout_add(static_cast<guint>(pause.count()), on_reload_start_page, self);
  });
}

gboolean PageView::on_reload_start_page(gpointer data) {
  auto* self = static_cast<PageView*>(data);
  self->reload_source_ = 0;
  guarded("reload start page", [&] {
    self->approved_uri_.reset();
    self->refused_uri_.reset();
    self->load(self->start_uri_);
  });
  return G_SOURCE_REMOVE;
}

gboolean PageView::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  if (event->type == GDK_BUTTON_PRESS) {
    self->press_ = ButtonPress{event->button, event->x_root, event->y_root, event->time};
    self->held_ = true;
  }
  return GDK_EVENT_PROPAGATE;
}

gboolean PageView::on_button_release(GtkWidget*, GdkEventButton*, gpointer data) {
  static_cast<PageView*>(data)->held_ = false;
  return GDK_EVENT_PROPAGATE;
}

}  // namespace platform::gtk
