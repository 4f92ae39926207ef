// The framework's own scheme: embedded assets by key, decompressed on every request.
#include <libsoup/soup.h>

#include <string>

#include "callback_guard_gtk.h"
#include "local_asset_path.h"
#include "platform/local_origin.h"
#include "platform/startup_trace.h"
#include "web_context_webkitgtk.h"

namespace platform::gtk {

namespace {
void finish(WebKitURISchemeRequest* request, int status, std::string_view type, std::vector<std::uint8_t> body) {
  gsize size = body.size();
  GBytes* bytes = g_bytes_new(body.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  std::string content_type(type);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}
}  // namespace

void WebContext::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<WebContext*>(data);
  bool done = guarded("local scheme", false, [&] {
    self->serve(request);
    return true;
  });
  if (!done) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "asset could not be served");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }
}

void WebContext::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto key = detail::asset_key_for(uri ? uri : "");
  std::optional<std::vector<std::uint8_t>> body;
  if (key && assets_) body = assets_(*key);
  if (!body) {
    std::string text = "not found";
    finish(request, 404, "text/plain", std::vector<std::uint8_t>(text.begin(), text.end()));
    return;
  }
  finish(request, 200, detail::media_type_for(*key), std::move(*body));
  trace_startup("served " + *key);
}

}  // namespace platform::gtk
