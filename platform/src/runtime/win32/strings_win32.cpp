#include <windows.h>

#include <cwchar>

#include "com_win32.h"
#include "wide_text_windows.h"

namespace platform::win32 {

// The runtime passes titles, scripts and messages on as they come: what is not valid becomes U+FFFD.
std::wstring widen(std::string_view utf8) { return detail::to_wide_lossy(utf8); }

std::string narrow(std::wstring_view utf16) { return detail::to_utf8_lossy(utf16); }

LPWSTR co_string(std::wstring_view text) {
  auto* p = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!p) return nullptr;
  std::wmemcpy(p, text.data(), text.size());
  p[text.size()] = L'\0';
  return p;
}

}  // namespace platform::win32
