#include "user_sid_windows.h"

#include <windows.h>
// sddl.h needs windows.h before it.
#include <sddl.h>

#include <vector>

#include "unique_handle_windows.h"
#include "wide_text_windows.h"

namespace platform::detail {

Result<std::wstring> token_user_sid(HANDLE token) {
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return fail("cannot read the token's user: " + system_error_text(GetLastError()));
  std::vector<unsigned char> buffer(size);
  if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
    return fail("cannot read the token's user: " + system_error_text(GetLastError()));
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
    return fail("cannot read the token's user: " + system_error_text(GetLastError()));
  std::wstring sid(text);
  LocalFree(text);
  return sid;
}

Result<std::wstring> current_user_sid() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
    return fail("cannot open the process token: " + system_error_text(GetLastError()));
  Handle token(raw);
  return token_user_sid(token.get());
}

Result<std::wstring> process_user_sid(DWORD process_id) {
  Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  if (!process)
    return fail("cannot inspect process " + std::to_string(process_id) + ": " +
                system_error_text(GetLastError()));
  HANDLE raw = nullptr;
  if (!OpenProcessToken(process.get(), TOKEN_QUERY, &raw))
    return fail("cannot inspect process " + std::to_string(process_id) + ": " +
                system_error_text(GetLastError()));
  Handle token(raw);
  return token_user_sid(token.get());
}

}  // namespace platform::detail
