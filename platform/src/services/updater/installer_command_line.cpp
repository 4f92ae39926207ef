#include "installer_command_line.h"

#include "core/windows_argument.h"

namespace platform::updater {

std::string installer_parameters(const std::vector<std::string>& program_args) {
  std::string params = "/P /R /UPDATE /ARGS";
  for (const auto& arg : program_args) {
    params += ' ';
    params += detail::quote_windows_argument(arg);
  }
  return params;
}

}  // namespace platform::updater
