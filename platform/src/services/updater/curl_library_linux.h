// libcurl, loaded when the first update request is made rather than with the program. Linked in, it
// and the TLS, SSH and LDAP libraries it pulls in would be loaded and relocated before main() on
// every start, about 20 ms on the way to the first window, for a check that runs minutes later.
#pragma once

#include <curl/curl.h>

#include "platform/error.h"

namespace platform::updater {

// The libcurl functions the HTTP fetch uses, with libcurl's own signatures.
struct CurlLibrary {
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// The loaded library, its process-wide set-up done; loaded and set up once, from any thread. A
// missing library or function is an error naming it (the update check reports it); it is not
// retried within the process.
Result<const CurlLibrary*> curl_library();

}  // namespace platform::updater
