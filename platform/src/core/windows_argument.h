// One argument of a Windows command line, quoted so that CommandLineToArgvW and the C runtime read
// it back unchanged: in double quotes, a quote as \", and backslashes doubled where they precede a
// quote or the closing quote. Always quoting keeps an argument from reading as a switch ("/D=…").
// Used for the launch-at-login and link-handler commands, the restart and the update installer.
#pragma once

#include <string>
#include <string_view>

namespace platform::detail {

std::string quote_windows_argument(std::string_view argument);
std::wstring quote_windows_argument(std::wstring_view argument);

}  // namespace platform::detail
