// Hands a URL to the shell's handler for its scheme (ShellExecuteW "open").
#pragma once

#include <string>

#include "platform/error.h"

namespace platform::services {

// Only URLs: a text that does not parse as one, a drive letter taken for a scheme ("C:\…") and
// file: URLs are refused, since the shell would open or run such a file itself.
Status open_with_shell(const std::string& url);

// The check alone.
bool may_open_with_shell(const std::string& url);

}  // namespace platform::services
