// Stands in for velvaro.exe where the tests need a program to install and restart: it carries the
// executable's resources, and when VELVARO_STANDIN_RECORD names a file it writes its arguments
// there, one UTF-8 line each, then renames the file into place so that a reader sees all or nothing.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

int main() {
  wchar_t record[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"VELVARO_STANDIN_RECORD", record, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 0;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 1;
  std::string lines;
  for (int i = 1; i < argc; ++i) lines += utf8(argv[i]) + "\n";
  LocalFree(argv);

  std::wstring partial = std::wstring(record) + L".partial";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  BOOL ok = WriteFile(file, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok || !MoveFileExW(partial.c_str(), record, MOVEFILE_REPLACE_EXISTING)) return 1;
  return 0;
}
