// The framework's own scheme: embedded assets by key, decompressed on every request, never cached.
#include <shlwapi.h>

#include <string>

#include "local_asset_path.h"
#include "web_view_webview2.h"

namespace platform::win32 {

void serve_local_request(WindowHost& host, wv2::ICoreWebView2Environment* environment,
                         wv2::ICoreWebView2WebResourceRequestedEventArgs* args) {
  if (!environment) return;
  ComPtr<wv2::ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return;
  CoString uri;
  if (FAILED(request->get_Uri(uri.put()))) return;
  auto key = detail::asset_key_for(narrow(uri.get()));
  std::optional<std::vector<std::uint8_t>> body;
  if (key) body = host.asset(*key);
  int status = body ? 200 : 404;
  std::string type = body ? std::string(detail::media_type_for(*key)) : std::string("text/plain");
  if (!body) body = std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'f', 'o', 'u', 'n', 'd'};

  ComPtr<IStream> stream =
      ComPtr<IStream>::adopt(SHCreateMemStream(body->data(), static_cast<UINT>(body->size())));
  if (!stream) return;
  std::wstring headers = widen("Content-Type: " + type + "\r\nCache-Control: no-store");
  ComPtr<IUnknown> response;
  if (FAILED(environment->CreateWebResourceResponse(stream.get(), status, status == 200 ? L"OK" : L"Not Found",
                                                    headers.c_str(), response.put())))
    return;
  args->put_Response(response.get());
}

}  // namespace platform::win32
