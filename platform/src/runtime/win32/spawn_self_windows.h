// Starting the program again (restart): the running executable with the given arguments.
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"

namespace platform::win32 {

// `args` in argv form (argv[0] first, replaced by the executable's own path); does not wait.
Status spawn_self(const std::vector<std::string>& args);

}  // namespace platform::win32
