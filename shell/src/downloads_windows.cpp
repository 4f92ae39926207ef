#include <windows.h>

#include "downloads.h"

namespace velvaro {

NewFile create_new_file(const std::filesystem::path& path) {
  // CREATE_NEW fails when anything of that name exists, links included, so nothing is ever overwritten.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? NewFile::Taken : NewFile::Failed;
  }
  ::CloseHandle(file);
  return NewFile::Created;
}

}  // namespace velvaro
