// Per-user registration of a URL scheme on Windows: HKCU\Software\Classes\<scheme> marked as a URL
// protocol, opened by the executable with the link as its one argument.
#pragma once

#include <filesystem>
#include <string>

#include "platform/error.h"

namespace platform::services {

inline constexpr const wchar_t* kClassesKey = L"Software\\Classes\\";

// The command the shell runs for a link: the quoted executable and "%1".
std::wstring url_scheme_command(const std::filesystem::path& executable);

// Writes the scheme's key: "URL:<scheme>" as its default value, an empty "URL Protocol" value and
// shell\open\command. `scheme` must be a valid URL scheme.
Status register_url_scheme(const std::string& scheme, const std::filesystem::path& executable);

}  // namespace platform::services
