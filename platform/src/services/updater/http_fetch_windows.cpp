// One HTTP GET through WinHTTP: TLS checked by the system, the system's proxy, redirects followed
// here (so that each target is checked against the request's schemes), and the same limits as on
// Linux: connecting, a stalled transfer, the whole request and the body's size.
#include <windows.h>
// winhttp.h needs windows.h before it.
#include <winhttp.h>

#include <algorithm>
#include <chrono>

#include "core/wide_text_windows.h"
#include "http_fetch.h"
#include "platform/url.h"

namespace platform::updater {
namespace {

class Internet {
 public:
  explicit Internet(HINTERNET handle = nullptr) : handle_(handle) {}
  ~Internet() {
    if (handle_) WinHttpCloseHandle(handle_);
  }
  Internet(const Internet&) = delete;
  Internet& operator=(const Internet&) = delete;
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};

// WinHTTP's own messages live in winhttp.dll, the others in the system.
std::unexpected<Error> winhttp_error(const char* what, DWORD code = GetLastError()) {
  HMODULE module = nullptr;
  if (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST) module = GetModuleHandleW(L"winhttp.dll");
  std::string text = detail::system_message(code, module);
  if (code == ERROR_WINHTTP_TIMEOUT) text = "the request timed out";
  if (text.empty()) text = "error " + std::to_string(code);
  return fail(std::string(what) + ": " + text);
}

bool allowed_scheme(const Url& url, bool https_only) {
  return url.scheme() == "https" || (!https_only && url.scheme() == "http");
}

int milliseconds(std::chrono::steady_clock::duration d) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  return static_cast<int>(std::clamp<long long>(ms, 1, 0x7FFFFFFF));
}

}  // namespace

Result<HttpResponse> http_get(const HttpRequest& request) {
  // The system's certificate store decides; a test's private authority cannot be handed over.
  if (request.ca_file) return fail("a certificate authority of its own is not supported by WinHTTP");
  const auto deadline = std::chrono::steady_clock::now() + request.total_timeout;
  auto remaining = [&] { return deadline - std::chrono::steady_clock::now(); };
  const std::wstring agent = detail::to_wide_lossy(request.user_agent);
  HINTERNET opened = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0);
  if (!opened)  // before Windows 8.1: the configured proxy only
    opened = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                         WINHTTP_NO_PROXY_BYPASS, 0);
  Internet session(opened);
  if (!session) return winhttp_error("could not create an HTTP request");

  auto url = Url::parse(request.url);
  for (int redirects = 0;; ++redirects) {
    if (!url || !url->host() || !allowed_scheme(*url, request.https_only))
      return fail("Protocol not supported or disabled: " + (url ? url->href() : request.url));
    const bool secure = url->scheme() == "https";
    std::string host = *url->host();
    if (host.size() > 1 && host.front() == '[') host = host.substr(1, host.size() - 2);  // IPv6 literal
    const INTERNET_PORT port =
        url->port().value_or(secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
    const std::wstring target =
        detail::to_wide_lossy(url->path() + (url->query() ? "?" + *url->query() : ""));

    Internet connection(WinHttpConnect(session.get(), detail::to_wide_lossy(host).c_str(), port, 0));
    if (!connection) return winhttp_error("could not connect");
    Internet call(WinHttpOpenRequest(connection.get(), L"GET", target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
    if (!call) return winhttp_error("could not create an HTTP request");
    DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(call.get(), WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof no_redirects);
    const int connect_ms = std::min(milliseconds(request.connect_timeout), milliseconds(remaining()));
    const int stall_ms = std::min(milliseconds(request.stall_timeout), milliseconds(remaining()));
    WinHttpSetTimeouts(call.get(), connect_ms, connect_ms, stall_ms, stall_ms);
    const std::wstring accept = L"Accept: " + detail::to_wide_lossy(request.accept);
    if (!WinHttpSendRequest(call.get(), accept.c_str(), static_cast<DWORD>(accept.size()),
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(call.get(), nullptr))
      return winhttp_error(remaining().count() <= 0 ? "the request took too long" : "the request failed");

    DWORD status = 0, size = sizeof status;
    if (!WinHttpQueryHeaders(call.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
      return winhttp_error("the response has no status");

    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
      DWORD length = 0;
      WinHttpQueryHeaders(call.get(), WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &length,
                          WINHTTP_NO_HEADER_INDEX);
      std::wstring location(length / sizeof(wchar_t) + 1, L'\0');
      if (length > 0 && WinHttpQueryHeaders(call.get(), WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                                            location.data(), &length, WINHTTP_NO_HEADER_INDEX)) {
        location.resize(length / sizeof(wchar_t));
        if (redirects >= kMaxRedirects)
          return fail("Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed");
        url = Url::parse(detail::to_utf8_lossy(location), &*url);
        continue;
      }
      // A redirect without a target is the answer itself.
    }

    HttpResponse response;
    response.status = static_cast<long>(status);
    for (;;) {
      if (remaining().count() <= 0) return fail("the request took too long");
      DWORD receive_ms =
          static_cast<DWORD>(std::min(milliseconds(request.stall_timeout), milliseconds(remaining())));
      WinHttpSetOption(call.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, &receive_ms, sizeof receive_ms);
      char buffer[16384];
      DWORD read = 0;
      if (!WinHttpReadData(call.get(), buffer, sizeof buffer, &read))
        return winhttp_error(remaining().count() <= 0 ? "the request took too long" : "the transfer failed");
      if (read == 0) break;
      if (response.body.size() + read > request.max_body_bytes)
        return fail(response_too_large(request.max_body_bytes));
      response.body.append(buffer, read);
    }
    return response;
  }
}

}  // namespace platform::updater
