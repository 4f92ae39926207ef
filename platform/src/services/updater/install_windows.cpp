// Installing an update on Windows: the new version's installer runs in passive mode, replaces the
// program and starts it again with its arguments; this process ends as soon as it has started it,
// and goes on with an error when it cannot.
#include <windows.h>
#include <objbase.h>
#include <sddl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "core/file_write_windows.h"
#include "core/unique_handle_windows.h"
#include "core/user_sid_windows.h"
#include "core/wide_text_windows.h"
#include "install.h"
#include "installer_command_line.h"
#include "installer_package.h"

namespace platform::updater {
namespace {

std::unexpected<Error> os_error(std::string what, DWORD err = GetLastError()) {
  return fail(std::move(what) + ": " + detail::system_error_text(err));
}

struct LocalMemory {
  void* p = nullptr;
  ~LocalMemory() { LocalFree(p); }
};

// A new folder in the temporary folder that only the current user may open: a protected DACL with
// the one entry for the user, inherited by what is created inside it.
Result<std::filesystem::path> make_private_temp_folder() {
  auto sid = detail::current_user_sid();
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
  detail::Handle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file || !detail::write_all(file.get(), data) || !CloseHandle(file.release()))
    return os_error("failed to write the installer");
  return {};
}

}  // namespace

Status install_update(std::string_view package, const InstallRequest& request) {
  auto installer = extract_installer(package);
  if (!installer) return std::unexpected(installer.error());
  auto parameters = detail::to_wide(installer_parameters(request.args));
  if (!parameters) return fail("the program's arguments are not valid UTF-8");

  auto folder = make_private_temp_folder();
  if (!folder) return std::unexpected(folder.error());
  // A failed step leaves no staged installer behind.
  auto discard = [&](Status error) {
    std::error_code ignored;
    std::filesystem::remove_all(*folder, ignored);
    return error;
  };
  auto installer_path = *folder / L"velvaro-installer.exe";
  if (auto written = write_new_file(installer_path, *installer); !written) return discard(written);

  // The installer starts first: an installer that cannot start is an error, and the program goes on
  // as it was. Only once it runs do the services clean up and the process end.
  // The shell may hand the start to extensions that need COM on this thread.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOW start{};
  start.cbSize = sizeof start;
  // Synchronous, as the process may end right after; the error comes back here, not in a message box.
  start.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  start.lpVerb = L"open";
  start.lpFile = installer_path.c_str();
  start.lpParameters = parameters->c_str();
  start.nShow = SW_SHOW;
  if (!ShellExecuteExW(&start)) {
    Status failed = os_error("cannot start the installer");
    if (SUCCEEDED(com)) CoUninitialize();
    return discard(failed);
  }
  if (request.cleanup) request.cleanup();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace platform::updater
