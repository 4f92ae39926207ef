// Desktop entry files (the freedesktop.org format): the quoting of Exec arguments and the escaping
// of values, shared by the launch-at-login entry and the URL-scheme handler entry.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace platform::services {

// One Exec argument, always in double quotes: '"', '`', '$' and '\' get a backslash, and '%' is
// doubled so that it is not read as a field code. The result is the unescaped value text; it still
// goes through escape_desktop_value() when written.
std::string quote_exec_argument(std::string_view argument);

// The string-value escapes of a key file: backslash, newline, tab, carriage return, and a leading
// space as "\s".
std::string escape_desktop_value(std::string_view value);

// "[Desktop Entry]" followed by one "Key=value" line per pair (values escaped), or an error when a
// value is not valid UTF-8 (entries are UTF-8 files).
Result<std::string> desktop_entry_text(const std::vector<std::pair<std::string, std::string>>& keys);

}  // namespace platform::services
