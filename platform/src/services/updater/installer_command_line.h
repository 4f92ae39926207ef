// The parameters the update install hands to the new version's installer.
#pragma once

#include <string>
#include <vector>

namespace platform::updater {

// "/P /R /UPDATE /ARGS" followed by each of `program_args`, quoted (core/windows_argument.h, which
// also keeps an argument such as "/D=..." from reading as one of the installer's own switches):
// passive install, restart when done, as an update, with the program's arguments.
std::string installer_parameters(const std::vector<std::string>& program_args);

}  // namespace platform::updater
