#include "glib_holders_linux.h"
#include "opener_launch_linux.h"

namespace platform::services {

Status launch_default_for_uri(const std::string& url) {
  // Only an absolute URI goes to the system: a bare path or text would be guessed at otherwise.
  GCharsPtr scheme(g_uri_parse_scheme(url.c_str()));
  if (!scheme || url.find('\0') != std::string::npos) return fail("not a URL: " + url);
  GErrorPtr error;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, GErrorOut(error)))
    return fail("cannot open " + url + ": " + error_text(error));
  return {};
}

}  // namespace platform::services
