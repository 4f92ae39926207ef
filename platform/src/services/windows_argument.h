// One argument of a Windows command line, quoted so that CommandLineToArgvW and the C runtime read
// it back unchanged: in double quotes, a quote as \", and backslashes doubled where they precede a
// quote or the closing quote. Used for the launch-at-login and link-handler commands.
#pragma once

#include <string>
#include <string_view>

namespace platform::services {

std::string quote_windows_argument(std::string_view argument);
std::wstring quote_windows_argument(std::wstring_view argument);

}  // namespace platform::services
