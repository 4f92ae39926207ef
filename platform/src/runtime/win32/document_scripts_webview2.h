// The scripts a window's web view runs at document creation. The web view runs them in frames too,
// so each one first checks that it is in the top-level document; the page API object gets a
// message channel of the shape it expects, carried over the web view's own web messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace platform::win32 {

// The reply the runtime posts for call `id`: {"__desktopReply": id, "r": envelope}.
std::string bridge_reply_message(std::uint64_t id, const Json& envelope);

// In the order they run: the channel, the page API object with its boot record, the services'
// scripts, the window's own initialization script; each only in the top-level document.
std::vector<std::string> document_scripts(std::string_view token, std::string_view window_label,
                                          const std::vector<std::string_view>& page_scripts,
                                          std::string_view initialization_script);

}  // namespace platform::win32
