#include "web_context_webkitgtk.h"

#include <string>

#include "callback_guard_gtk.h"
#include "platform/local_origin.h"

namespace platform::gtk {

WebContext::WebContext(AssetLookup assets, ViewLookup views, WindowHost& host)
    : assets_(std::move(assets)), views_(std::move(views)), host_(host), context_(adopt(webkit_web_context_new())) {
  std::string scheme(kLocalScheme);
  webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  g_signal_connect(context_.get(), "download-started", G_CALLBACK(on_download_started), this);
}

WebContext::~WebContext() { g_signal_handlers_disconnect_by_data(context_.get(), this); }

void WebContext::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<WebContext*>(data);
  guarded("download started", [&] {
    PageView* view = self->views_ ? self->views_(webkit_download_get_web_view(download)) : nullptr;
    if (!view) {
      webkit_download_cancel(download);
      return;
    }
    follow_download(self->host_, *view, download);
  });
}

}  // namespace platform::gtk
