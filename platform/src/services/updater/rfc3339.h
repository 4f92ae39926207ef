// RFC 3339 date-time validation ("2026-12-17T04:58:00Z", "…T04:58:00.5+01:00").
#pragma once

#include <string_view>

namespace platform::updater {

bool is_rfc3339_date_time(std::string_view text);

}  // namespace platform::updater
