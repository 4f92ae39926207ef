// Toast notifications through the Windows Runtime, reached at run time through combase.dll so that
// a system without it (or without toasts) is told apart from a toast that failed.
#pragma once

#include <string>

namespace platform::services {

enum class ToastOutcome {
  Shown,
  Declined,     // notifications of this program are switched off by the user or by policy
  Unavailable,  // no toasts here: no Windows Runtime, no toast manager, or the XML was not taken
};

// Shows the toast `xml` under the application identity `app_id` (the AppUserModelID that the
// program's Start-menu shortcut carries). Callable from any thread.
ToastOutcome show_toast(const std::wstring& app_id, const std::wstring& xml);

}  // namespace platform::services
