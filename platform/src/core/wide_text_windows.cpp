#include "wide_text_windows.h"

#include <climits>

namespace platform::detail {
namespace {

// MB_ERR_INVALID_CHARS and WC_ERR_INVALID_CHARS make the conversion fail on invalid input; without
// them the system puts U+FFFD in its place.
std::optional<std::wstring> widen(std::string_view text, DWORD flags) {
  if (text.empty()) return std::wstring();
  if (text.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(text.size());
  int length = MultiByteToWideChar(CP_UTF8, flags, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, flags, text.data(), size, wide.data(), length) != length)
    return std::nullopt;
  return wide;
}

std::optional<std::string> narrow(std::wstring_view text, DWORD flags) {
  if (text.empty()) return std::string();
  if (text.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(text.size());
  int length = WideCharToMultiByte(CP_UTF8, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, flags, text.data(), size, out.data(), length, nullptr, nullptr) != length)
    return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::wstring> to_wide(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  return widen(text, MB_ERR_INVALID_CHARS);
}

std::optional<std::string> to_utf8(std::wstring_view text) {
  return narrow(text, WC_ERR_INVALID_CHARS);
}

std::wstring to_wide_lossy(std::string_view text) {
  return widen(text, 0).value_or(std::wstring());
}

std::string to_utf8_lossy(std::wstring_view text) {
  return narrow(text, 0).value_or(std::string());
}

std::string system_message(DWORD code, HMODULE from) {
  wchar_t* buffer = nullptr;
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  if (from) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  DWORD length = FormatMessageW(flags, from, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer) {
    std::wstring_view message(buffer, length);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
      message.remove_suffix(1);
    text = to_utf8(message).value_or("");
  }
  if (buffer) LocalFree(buffer);
  return text;
}

std::string system_error_text(DWORD code) {
  std::string text = system_message(code);
  if (text.empty()) text = "error";
  return text + " (" + std::to_string(code) + ")";
}

}  // namespace platform::detail
