// Installing a verified update package. The operating system's part is install_linux.cpp or
// install_windows.cpp; the update service calls only what is declared here.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform::updater {

inline constexpr std::string_view kTempDirFailed = "failed to create temporary directory";

struct InstallRequest {
  std::filesystem::path executable;  // the running executable
  std::vector<std::string> args;     // the program's own command-line arguments, argv[0] left out
  std::function<void()> cleanup;     // the framework's clean-up, for an install that ends the process
};

// Linux: replaces the executable with the package's and returns.
// Windows: starts the package's installer for a passive update that restarts the program with its
// arguments, then runs `cleanup` and ends the process with exit code 0. It returns only an error met
// before the installer runs (that it cannot start included); `cleanup` has not run then, and the
// staged installer is removed.
Status install_update(std::string_view package, const InstallRequest& request);

}  // namespace platform::updater
