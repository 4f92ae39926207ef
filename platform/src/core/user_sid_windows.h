// Who a process or a token belongs to, as the SID's text ("S-1-5-21-…"): the single-instance pipe
// names its user and checks its peer by it, the update install gives its folder to that user alone.
#pragma once

#include <windows.h>

#include <string>

#include "platform/error.h"

namespace platform::detail {

Result<std::wstring> token_user_sid(HANDLE token);
Result<std::wstring> current_user_sid();
// The user of another process; an error also when that process cannot be inspected.
Result<std::wstring> process_user_sid(DWORD process_id);

}  // namespace platform::detail
