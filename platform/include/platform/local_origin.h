// Where the framework serves the program's embedded pages: a URI scheme and host of its own
// ("vxapp://localhost/index.html"). Pages there are local callers; navigation hooks let them through.
#pragma once

#include <string_view>

#include "platform/url.h"

namespace platform {

inline constexpr std::string_view kLocalScheme = "vxapp";
inline constexpr std::string_view kLocalHost = "localhost";

// True for the framework's own pages only: its scheme and host together, with no port. A loopback
// web server (http://localhost:8080) is an ordinary outside page.
inline bool is_local_page(const Url& url) {
  const auto host = url.host();
  return url.scheme() == kLocalScheme && host && *host == kLocalHost && !url.port();
}

}  // namespace platform
