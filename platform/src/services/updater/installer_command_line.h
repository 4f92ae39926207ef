// The parameters the update install hands to the new version's installer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::updater {

// `arg` as one argument of a Windows command line: always in double quotes, with backslashes and
// quotes escaped so that CommandLineToArgvW and the C runtime give back exactly `arg`. Always quoting
// keeps an argument from reading as one of the installer's own switches ("/D=..." in particular).
std::string quote_windows_argument(std::string_view arg);

// "/P /R /UPDATE /ARGS" followed by each of `program_args`, quoted: passive install, restart when
// done, as an update, with the program's arguments.
std::string installer_parameters(const std::vector<std::string>& program_args);

}  // namespace platform::updater
