// Reason phrases of HTTP status codes (HTTP/2 responses carry none of their own).
#pragma once

#include <optional>
#include <string_view>

namespace platform::updater {

std::optional<std::string_view> canonical_reason(long status);

}  // namespace platform::updater
