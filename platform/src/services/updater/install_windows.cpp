// Installing an update on Windows: the new version's installer runs in passive mode, replaces the
// program and starts it again with its arguments; this process ends as soon as it has started it.
#include <windows.h>
#include <objbase.h>
#include <sddl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>

#include "install.h"
#include "installer_command_line.h"
#include "installer_package.h"

namespace platform::updater {
namespace {

std::unexpected<Error> os_error(std::string what, DWORD err = GetLastError()) {
  return fail(std::move(what) + ": " + std::system_category().message(static_cast<int>(err)));
}

struct Handle {
  HANDLE h = nullptr;
  ~Handle() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

struct LocalMemory {
  void* p = nullptr;
  ~LocalMemory() { LocalFree(p); }
};

Result<std::wstring> widen(std::string_view text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return fail("the program's arguments are not valid UTF-8");
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// The current user's SID as text ("S-1-5-21-...").
Result<std::wstring> current_user_sid() {
  Handle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token.h)) return os_error("cannot open the process token");
  DWORD size = 0;
  GetTokenInformation(token.h, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  if (size == 0 || !GetTokenInformation(token.h, TokenUser, buffer.data(), size, &size))
    return os_error("cannot read the process token");
  LocalMemory text;
  auto* user = reinterpret_cast<TOKEN_USER*>(buffer.data());
  if (!ConvertSidToStringSidW(user->User.Sid, reinterpret_cast<wchar_t**>(&text.p)))
    return os_error("cannot read the process token");
  return std::wstring(static_cast<wchar_t*>(text.p));
}

// A new folder in the temporary folder that only the current user may open: a protected DACL with
// the one entry for the user, inherited by what is created inside it.
Result<std::filesystem::path> make_private_temp_folder() {
  auto sid = current_user_sid();
  if (!sid) return fail(std::string(kTempDirFailed));
  std::wstring sddl = L"D:P(A;OICI;FA;;;" + *sid + L")";
  LocalMemory descriptor;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor.p, nullptr))
    return fail(std::string(kTempDirFailed));
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor.p, FALSE};

  wchar_t temp[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) return fail(std::string(kTempDirFailed));
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    wchar_t name[32];
    std::swprintf(name, 32, L"velvaro-update-%08x%08x", random(), random());
    std::filesystem::path folder = std::filesystem::path(temp) / name;
    // CreateDirectoryW fails on an existing name, so the folder and its DACL are ours alone.
    if (CreateDirectoryW(folder.c_str(), &attributes)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return fail(std::string(kTempDirFailed));
}

Status write_new_file(const std::filesystem::path& path, std::string_view data) {
  Handle file;
  file.h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file.h == INVALID_HANDLE_VALUE) return os_error("failed to write the installer");
  while (!data.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file.h, data.data(), chunk, &written, nullptr)) return os_error("failed to write the installer");
    data.remove_prefix(written);
  }
  if (!CloseHandle(file.h)) {
    file.h = nullptr;
    return os_error("failed to write the installer");
  }
  file.h = nullptr;
  return {};
}

}  // namespace

Status install_update(std::string_view package, const InstallRequest& request) {
  auto installer = extract_installer(package);
  if (!installer) return std::unexpected(installer.error());
  auto parameters = widen(installer_parameters(request.args));
  if (!parameters) return std::unexpected(parameters.error());

  auto folder = make_private_temp_folder();
  if (!folder) return std::unexpected(folder.error());
  auto installer_path = *folder / L"velvaro-installer.exe";
  if (auto written = write_new_file(installer_path, *installer); !written) {
    std::error_code ignored;
    std::filesystem::remove_all(*folder, ignored);
    return written;
  }

  // From here on the process ends, whether the installer starts or not.
  if (request.cleanup) request.cleanup();
  // The shell may hand the start to extensions that need COM on this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ShellExecuteW(nullptr, L"open", installer_path.c_str(), parameters->c_str(), nullptr, SW_SHOW);
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace platform::updater
