// The messages between the page API object and the runtime, as plain data: what a page posts, who
// the caller is, and the envelope a reply travels in. Shared by the runtimes and tested on its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/command.h"
#include "platform/error.h"
#include "platform/json.h"

namespace platform::detail {

// The name of the script message handler the page API object posts to.
inline constexpr const char* kBridgeHandlerName = "__desktop_bridge";

struct PageMessage {
  std::string token;    // the web view's secret, known only to its top-level documents
  std::string url;      // the posting document's own URL, read at the time of the call
  std::string command;
  std::variant<Json, Bytes> args;
};

// Reads a posted message: {"t": token, "u": url, "c": command, "a": args} or, for a byte payload,
// "b": [0..255, ...] in place of "a". Anything else is an error.
Result<PageMessage> parse_page_message(std::string_view json_text);

// Compares the whole of both texts in time that does not depend on where they differ.
bool tokens_equal(std::string_view a, std::string_view b);

// Local for the framework's own scheme and host, else the document's URL.
CallerOrigin caller_origin_for(std::string_view url);

// What the page API object receives: {"ok": bool, "value": value}.
std::string reply_envelope(bool ok, const Json& value);

// A fresh random secret (hex), one per web view.
std::string new_bridge_token();

// The user scripts of one window in the order they run at document start: the page API object
// (given its token, window label and handler name in a closure), the services' scripts, then the
// window's own initialization script.
std::vector<std::string> page_user_scripts(std::string_view token, std::string_view window_label,
                                           const std::vector<std::string_view>& page_scripts,
                                           std::string_view initialization_script);

}  // namespace platform::detail
