#include "curl_library_linux.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace platform::updater {
namespace {

// The soname of libcurl's stable ABI, the one the headers here describe.
constexpr const char* kCurlSoname = "libcurl.so.4";

struct Loaded {
  CurlLibrary library;
  std::string error;  // empty when loaded
};

template <class F>
bool bind(void* handle, const char* name, F& out, std::string& error) {
  void* symbol = dlsym(handle, name);
  if (!symbol) {
    error = std::string(kCurlSoname) + " has no " + name;
    return false;
  }
  out = reinterpret_cast<F>(symbol);
  return true;
}

Loaded load() {
  Loaded loaded;
  // Never unloaded: handles and global state live until the process ends.
  void* handle = dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    loaded.error = std::string(kCurlSoname) + " could not be loaded" + (why ? std::string(": ") + why : "");
    return loaded;
  }
  CurlLibrary& l = loaded.library;
  decltype(&curl_global_init) global_init = nullptr;
  std::string& e = loaded.error;
  if (!bind(handle, "curl_global_init", global_init, e) || !bind(handle, "curl_easy_init", l.easy_init, e) ||
      !bind(handle, "curl_easy_setopt", l.easy_setopt, e) || !bind(handle, "curl_easy_perform", l.easy_perform, e) ||
      !bind(handle, "curl_easy_getinfo", l.easy_getinfo, e) || !bind(handle, "curl_easy_cleanup", l.easy_cleanup, e) ||
      !bind(handle, "curl_easy_strerror", l.easy_strerror, e) || !bind(handle, "curl_slist_append", l.slist_append, e) ||
      !bind(handle, "curl_slist_free_all", l.slist_free_all, e))
    return loaded;
  if (CURLcode code = global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
    e = std::string("libcurl could not be set up: ") + l.easy_strerror(code);
  return loaded;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = load(); });
  if (!loaded.error.empty()) return fail(loaded.error);
  return &loaded.library;
}

}  // namespace platform::updater
