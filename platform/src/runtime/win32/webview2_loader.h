// Finds the installed web view runtime (the Evergreen WebView2 Runtime) the way the vendor's loader
// does, and creates its environment with a data folder of the user's own and the framework's local
// scheme registered.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "com_win32.h"
#include "platform/error.h"
#include "webview2_com.h"

namespace platform::win32 {

// The message a start without the runtime ends with.
inline constexpr std::string_view kWebViewRuntimeMissing =
    "the Microsoft Edge WebView2 Runtime is not installed (no usable WebView2 runtime was found)";

// A version folder name ("120.0.2210.91") as four numbers; none when it is not one.
std::optional<std::array<unsigned, 4>> parse_runtime_version(std::wstring_view text);

// The runtime's client library: the installed runtime's version folder, named by the EBWebView value
// of its ClientState key (machine-wide, then the user's own), holds EBWebView\x64\EmbeddedBrowserWebView.dll.
Result<std::filesystem::path> find_webview_runtime();

using EnvironmentReady = std::function<void(HRESULT, ComPtr<wv2::ICoreWebView2Environment>)>;

// Loads the client library and starts creating the environment; `done` runs later on this thread's
// message loop. Fails at once when the library or its export cannot be loaded.
Status create_webview_environment(const std::filesystem::path& client_dll, const std::filesystem::path& user_data,
                                  EnvironmentReady done);

}  // namespace platform::win32
