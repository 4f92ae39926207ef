// UTF-8 ⇄ UTF-16 for the wide Windows APIs, and the system's text for an error code. Shared by the
// core, the services, the updater and the Windows runtime.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::detail {

// None when `text` is not valid UTF-8 or holds a NUL (no Windows name or value may).
std::optional<std::wstring> to_wide(std::string_view text);
// None when `text` is not valid UTF-16 (an unpaired surrogate).
std::optional<std::string> to_utf8(std::wstring_view text);

// Never fail: what is not valid becomes U+FFFD, a NUL stays. For text that is only shown or passed
// on (titles, messages, request headers), where a replacement character beats no text at all.
std::wstring to_wide_lossy(std::string_view text);
std::string to_utf8_lossy(std::wstring_view text);

// The system's message for `code` without its line break, or "" when there is none. `from` is the
// module whose message table holds the code (nullptr: the system's own).
std::string system_message(DWORD code, HMODULE from = nullptr);
// "<the system's message> (<code>)", for error texts.
std::string system_error_text(DWORD code);

}  // namespace platform::detail
