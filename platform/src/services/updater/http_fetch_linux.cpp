#include "http_fetch.h"

#include <memory>
#include <string>

#include "curl_library_linux.h"

namespace platform::updater {
namespace {

struct CurlDeleter {
  const CurlLibrary* curl;
  void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};

struct CurlListDeleter {
  const CurlLibrary* curl;
  void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};

struct BodySink {
  std::string* body;
  std::size_t max_bytes;
  bool too_long = false;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t n = size * count;
  if (n > sink->max_bytes - sink->body->size()) {
    sink->too_long = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  try {
    sink->body->append(data, n);
    return n;
  } catch (...) {
    return 0;
  }
}

}  // namespace

Result<HttpResponse> http_get(const HttpRequest& request) {
  auto library = curl_library();
  if (!library) return std::unexpected(library.error());
  const CurlLibrary& lib = **library;
  std::unique_ptr<CURL, CurlDeleter> curl(lib.easy_init(), CurlDeleter{&lib});
  if (!curl) return fail("could not create an HTTP request");

  std::unique_ptr<curl_slist, CurlListDeleter> headers(nullptr, CurlListDeleter{&lib});
  std::string accept = "Accept: " + request.accept;
  headers.reset(lib.slist_append(nullptr, accept.c_str()));
  if (!headers) return fail("could not create an HTTP request");

  HttpResponse response;
  char error_buffer[CURL_ERROR_SIZE] = {};
  const char* protocols = request.https_only ? "https" : "http,https";
  CURL* h = curl.get();
  lib.easy_setopt(h, CURLOPT_URL, request.url.c_str());
  lib.easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
  lib.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  lib.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  lib.easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
  lib.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  lib.easy_setopt(h, CURLOPT_USERAGENT, request.user_agent.c_str());
  lib.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (request.ca_file) lib.easy_setopt(h, CURLOPT_CAINFO, request.ca_file->c_str());
  lib.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connect_timeout.count()));
  lib.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  lib.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_timeout.count()));
  lib.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count()));
  // A declared length over the cap is refused before the body comes; an undeclared one is counted.
  lib.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));
  lib.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for DNS time-outs
  lib.easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
  BodySink sink{&response.body, request.max_body_bytes};
  lib.easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  lib.easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);

  CURLcode code = lib.easy_perform(h);
  if (sink.too_long || code == CURLE_FILESIZE_EXCEEDED)
    return fail(response_too_large(request.max_body_bytes));
  if (code != CURLE_OK) {
    std::string message = error_buffer[0] != '\0' ? error_buffer : lib.easy_strerror(code);
    return fail(std::move(message));
  }
  lib.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace platform::updater
