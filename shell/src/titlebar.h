// The title bar injected into every page of main: a drag strip and three window buttons.
#pragma once

#include <string_view>

namespace velvaro {

extern const std::string_view TITLEBAR_SCRIPT;

}  // namespace velvaro
