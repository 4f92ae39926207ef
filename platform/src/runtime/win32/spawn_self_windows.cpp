#include "spawn_self_windows.h"

#include <windows.h>

#include "com_win32.h"
#include "running_executable.h"
#include "windows_argument.h"

namespace platform::win32 {

Status spawn_self(const std::vector<std::string>& args) {
  auto found = running_executable_path();
  if (!found) return fail("cannot find the running executable");
  const std::wstring& exe = found->native();
  std::wstring command = detail::quote_windows_argument(exe);
  for (std::size_t i = 1; i < args.size(); ++i)
    command += L" " + detail::quote_windows_argument(widen(args[i]));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return fail("cannot start " + narrow(exe) + " (error " + std::to_string(GetLastError()) + ")");
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

}  // namespace platform::win32
