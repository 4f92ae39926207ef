#include "registry_windows.h"

#include <algorithm>

#include "core/unique_handle_windows.h"
#include "core/wide_text_windows.h"

namespace platform::services {

using detail::RegKey;
using detail::system_error_text;
using detail::to_utf8;

namespace {

std::unexpected<Error> registry_error(const char* what, const std::wstring& subkey, LSTATUS status) {
  return fail(std::string("cannot ") + what + " HKCU\\" + to_utf8(subkey).value_or("?") + ": " +
              system_error_text(static_cast<DWORD>(status)));
}

}  // namespace

Status set_registry_text(HKEY root, const std::wstring& subkey, const std::wstring& name,
                         const std::wstring& text) {
  RegKey key;
  LSTATUS status = RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                   nullptr, key.out(), nullptr);
  if (status != ERROR_SUCCESS) return registry_error("create", subkey, status);
  const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  status =
      RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
  if (status != ERROR_SUCCESS) return registry_error("write", subkey, status);
  return {};
}

Result<std::optional<std::wstring>> read_registry_text(HKEY root, const std::wstring& subkey,
                                                       const std::wstring& name) {
  RegKey key;
  LSTATUS status = RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE, key.out());
  if (status == ERROR_FILE_NOT_FOUND) return std::optional<std::wstring>();
  if (status != ERROR_SUCCESS) return registry_error("open", subkey, status);
  for (;;) {
    DWORD type = 0, size = 0;
    status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) return std::optional<std::wstring>();
    if (status != ERROR_SUCCESS) return registry_error("read", subkey, status);
    if (type != REG_SZ && type != REG_EXPAND_SZ) return fail("the registry value is not text");
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD capacity = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                              &capacity);
    if (status == ERROR_MORE_DATA) continue;  // grew meanwhile
    if (status != ERROR_SUCCESS) return registry_error("read", subkey, status);
    // Stored text need not end in a NUL; what follows the first one is not part of it.
    text.resize(std::min<std::size_t>(capacity / sizeof(wchar_t), text.size()));
    if (auto end = text.find(L'\0'); end != std::wstring::npos) text.resize(end);
    return std::optional<std::wstring>(std::move(text));
  }
}

Status delete_registry_value(HKEY root, const std::wstring& subkey, const std::wstring& name) {
  RegKey key;
  LSTATUS status = RegOpenKeyExW(root, subkey.c_str(), 0, KEY_SET_VALUE, key.out());
  if (status == ERROR_FILE_NOT_FOUND) return {};
  if (status != ERROR_SUCCESS) return registry_error("open", subkey, status);
  status = RegDeleteValueW(key.get(), name.c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
    return registry_error("write", subkey, status);
  return {};
}

}  // namespace platform::services
