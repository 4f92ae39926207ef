#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "process_args.h"

namespace velvaro {
namespace {

std::string to_utf8(const wchar_t* text) {
  int length = static_cast<int>(std::wcslen(text));
  if (length == 0) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

// The command line as the system holds it (UTF-16), split by the shell's rules and kept as UTF-8;
// the C runtime's argv would have gone through the ANSI code page.
std::vector<std::string> process_args() {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (argv == nullptr) return args;
  args.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) args.push_back(to_utf8(argv[i]));
  LocalFree(argv);
  return args;
}

}  // namespace velvaro
