// The runtime's one WebKit context: the local scheme that serves the embedded assets, its security
// marks, and the downloads of every view, which go to the download hook of the view's window.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "gobject_ptr_gtk.h"

namespace platform::gtk {

class PageView;

using AssetLookup = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view key)>;
using ViewLookup = std::function<PageView*(WebKitWebView*)>;
class WindowHost;

class WebContext {
 public:
  WebContext(AssetLookup assets, ViewLookup views, WindowHost& host);
  ~WebContext();
  WebContext(const WebContext&) = delete;
  WebContext& operator=(const WebContext&) = delete;

  WebKitWebContext* get() const { return context_.get(); }

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  void serve(WebKitURISchemeRequest* request);

  AssetLookup assets_;
  ViewLookup views_;
  WindowHost& host_;
  GObjectPtr<WebKitWebContext> context_;
};

// Starts following one download of `view` (defined with the download handling).
void follow_download(WindowHost& host, PageView& view, WebKitDownload* download);

}  // namespace platform::gtk
