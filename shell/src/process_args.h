// The process's own argument list, argv[0] first, as the operating system holds it.
#pragma once

#include <string>
#include <vector>

namespace velvaro {

std::vector<std::string> process_args();

}  // namespace velvaro
