// Starting this program's executable again (restart).
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"

namespace platform::gtk {

// Starts the running executable's file with `args` (argv[0] first) and the current environment; does not wait.
Status spawn_self(const std::vector<std::string>& args);

}  // namespace platform::gtk
