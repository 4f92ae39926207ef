#include "url_scheme_windows.h"

#include "registry_windows.h"
#include "core/wide_text_windows.h"
#include "core/windows_argument.h"

namespace platform::services {

using detail::quote_windows_argument;
using detail::to_wide;

std::wstring url_scheme_command(const std::filesystem::path& executable) {
  // "%1" in quotes: a link with blanks stays one argument.
  return quote_windows_argument(executable.native()) + L" \"%1\"";
}

Status register_url_scheme(const std::string& scheme, const std::filesystem::path& executable) {
  auto name = to_wide(scheme);
  if (!name || name->empty() || name->find_first_of(L"\\/") != std::wstring::npos)
    return fail("invalid URL scheme: " + scheme);
  const std::wstring key = kClassesKey + *name;
  if (auto set = set_registry_text(HKEY_CURRENT_USER, key, L"", L"URL:" + *name); !set) return set;
  if (auto set = set_registry_text(HKEY_CURRENT_USER, key, L"URL Protocol", L""); !set) return set;
  return set_registry_text(HKEY_CURRENT_USER, key + L"\\shell\\open\\command", L"",
                           url_scheme_command(executable));
}

}  // namespace platform::services
