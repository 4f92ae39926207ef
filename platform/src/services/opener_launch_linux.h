// Hands a URL to the desktop's default application for its scheme.
#pragma once

#include <string>

#include "platform/error.h"

namespace platform::services {

Status launch_default_for_uri(const std::string& url);

}  // namespace platform::services
