// How a URL of the framework's local scheme maps to an embedded asset, and the asset's media type;
// the URL a window opens first.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace platform::detail {

// The asset key ("/index.html") for a URL of the local scheme and host: the path without query or
// fragment, percent-escapes decoded, "/" meaning "/index.html". None for another scheme or host, or a
// path that does not decode.
std::optional<std::string> asset_key_for(std::string_view uri);

// The media type by file extension; "application/octet-stream" when unknown.
std::string_view media_type_for(std::string_view key);

// The URL a window's web view loads first: a local page's path under the local scheme and host
// ("index.html" → "vxapp://localhost/index.html"), else the page's own URL.
std::string start_uri(const WindowPage& page);

}  // namespace platform::detail
