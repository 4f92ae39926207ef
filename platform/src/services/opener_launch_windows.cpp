#include "opener_launch_windows.h"

#include <windows.h>
// shellapi.h needs windows.h before it.
#include <objbase.h>
#include <shellapi.h>

#include "platform/url.h"
#include "core/wide_text_windows.h"

namespace platform::services {

using detail::to_wide;

bool may_open_with_shell(const std::string& url) {
  auto parsed = Url::parse(url);
  return parsed && parsed->scheme().size() > 1 && parsed->scheme() != "file";
}

Status open_with_shell(const std::string& url) {
  auto wide = to_wide(url);
  if (!wide || !may_open_with_shell(url)) return fail("not a URL: " + url);
  // Shell extensions that handle a scheme may need COM on this thread; a thread that has it already
  // keeps its own apartment.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide->c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (SUCCEEDED(com)) CoUninitialize();
  // Values up to 32 are errors.
  if (result <= 32) return fail("cannot open " + url + " (error " + std::to_string(result) + ")");
  return {};
}

}  // namespace platform::services
