// UTF-8 ⇄ UTF-16 for the wide Windows APIs, and the system's text for an error code.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::services {

// None when `text` is not valid UTF-8 or holds a NUL (no Windows name or value may).
std::optional<std::wstring> to_wide(std::string_view text);
// None when `text` is not valid UTF-16 (an unpaired surrogate).
std::optional<std::string> to_utf8(std::wstring_view text);

// "<the system's message> (<code>)", for error texts.
std::string system_error_text(DWORD code);

}  // namespace platform::services
