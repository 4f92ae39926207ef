#include "webview2_loader.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <utility>

#include "platform/local_origin.h"

namespace platform::win32 {

namespace {

// The stable channel's client id, and the oldest runtime the interfaces used here need.
constexpr const wchar_t* kClientStateKey =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr std::array<unsigned, 4> kMinimumVersion{86, 0, 616, 0};
constexpr const wchar_t* kClientDll = L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";
constexpr int kInstalledRuntime = 0;

std::optional<std::wstring> read_string(HKEY root, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, kClientStateKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return std::nullopt;
  std::wstring value(1024, L'\0');
  DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  DWORD type = 0;
  LSTATUS rc = RegQueryValueExW(key, L"EBWebView", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  value.resize(bytes / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return value;
}

// COM objects are deleted through Release(), never through a base pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The environment options: only the local scheme's registration differs from the defaults.
class SchemeRegistration final : public wv2::ICoreWebView2CustomSchemeRegistration {
 public:
  SchemeRegistration() : scheme_(widen(kLocalScheme)) {}
  virtual ~SchemeRegistration() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, wv2::kIID_ICoreWebView2CustomSchemeRegistration)) {
      *out = static_cast<wv2::ICoreWebView2CustomSchemeRegistration*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override {
    if (!name) return E_POINTER;
    *name = co_string(scheme_);
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    if (!count || !origins) return E_POINTER;
    *count = 0;
    *origins = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32, LPCWSTR*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL) override { return S_OK; }

 private:
  std::wstring scheme_;
  std::atomic<ULONG> refs_{1};
};

class EnvironmentOptions final : public wv2::ICoreWebView2EnvironmentOptions,
                                 public wv2::ICoreWebView2EnvironmentOptions4 {
 public:
  EnvironmentOptions() : scheme_(ComPtr<wv2::ICoreWebView2CustomSchemeRegistration>::adopt(new SchemeRegistration)) {}
  virtual ~EnvironmentOptions() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, wv2::kIID_ICoreWebView2EnvironmentOptions)) {
      *out = static_cast<wv2::ICoreWebView2EnvironmentOptions*>(this);
    } else if (IsEqualIID(riid, wv2::kIID_ICoreWebView2EnvironmentOptions4)) {
      *out = static_cast<wv2::ICoreWebView2EnvironmentOptions4*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return empty(value); }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return empty(value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    if (!value) return E_POINTER;
    *value = co_string(L"86.0.616.0");
    return *value ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, wv2::ICoreWebView2CustomSchemeRegistration*** list) override {
    if (!count || !list) return E_POINTER;
    auto** array = static_cast<wv2::ICoreWebView2CustomSchemeRegistration**>(
        CoTaskMemAlloc(sizeof(wv2::ICoreWebView2CustomSchemeRegistration*)));
    if (!array) return E_OUTOFMEMORY;
    array[0] = scheme_.get();
    array[0]->AddRef();
    *count = 1;
    *list = array;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32,
                                                         wv2::ICoreWebView2CustomSchemeRegistration**) override {
    return E_NOTIMPL;
  }

 private:
  static HRESULT empty(LPWSTR* value) {
    if (!value) return E_POINTER;
    *value = co_string(L"");
    return *value ? S_OK : E_OUTOFMEMORY;
  }
  ComPtr<wv2::ICoreWebView2CustomSchemeRegistration> scheme_;
  std::atomic<ULONG> refs_{1};
};

#pragma GCC diagnostic pop

}  // namespace

std::optional<std::array<unsigned, 4>> parse_runtime_version(std::wstring_view text) {
  std::array<unsigned, 4> out{};
  std::size_t part = 0;
  bool digit = false;
  unsigned long long value = 0;
  for (wchar_t c : text) {
    if (c >= L'0' && c <= L'9') {
      value = value * 10 + static_cast<unsigned>(c - L'0');
      if (value > 0xFFFFFFFFull) return std::nullopt;
      digit = true;
    } else if (c == L'.' && digit && part < 3) {
      out[part++] = static_cast<unsigned>(value);
      value = 0;
      digit = false;
    } else {
      return std::nullopt;
    }
  }
  if (!digit || part != 3) return std::nullopt;
  out[3] = static_cast<unsigned>(value);
  return out;
}

Result<std::filesystem::path> find_webview_runtime() {
  const std::pair<HKEY, REGSAM> places[] = {{HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY}, {HKEY_CURRENT_USER, 0}};
  for (const auto& [root, view] : places) {
    auto folder_text = read_string(root, view);
    if (!folder_text || folder_text->empty()) continue;
    std::filesystem::path folder(*folder_text);
    auto version = parse_runtime_version(folder.filename().wstring());
    if (!version || *version < kMinimumVersion) continue;
    std::filesystem::path dll = folder / kClientDll;
    std::error_code ec;
    if (std::filesystem::is_regular_file(dll, ec)) return dll;
  }
  return fail(std::string(kWebViewRuntimeMissing));
}

Status create_webview_environment(const std::filesystem::path& client_dll, const std::filesystem::path& user_data,
                                  EnvironmentReady done) {
  // Its neighbours load from its own folder.
  HMODULE module = LoadLibraryExW(client_dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return fail(std::string(kWebViewRuntimeMissing) + ": " + client_dll.string() + " does not load");
  auto create = reinterpret_cast<wv2::CreateEnvironmentInternal>(
      reinterpret_cast<void*>(GetProcAddress(module, wv2::kCreateEnvironmentExport)));
  if (!create) return fail(std::string(kWebViewRuntimeMissing) + ": " + client_dll.string() + " has no environment");

  std::error_code ec;
  std::filesystem::create_directories(user_data, ec);
  auto options = ComPtr<wv2::ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions);
  auto handler = make_callback<wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                               wv2::ICoreWebView2Environment*>(
      wv2::kIID_EnvironmentCompletedHandler,
      [done = std::move(done)](HRESULT hr, wv2::ICoreWebView2Environment* environment) {
        done(hr, ComPtr<wv2::ICoreWebView2Environment>::retain(environment));
        return S_OK;
      });
  HRESULT hr = create(true, kInstalledRuntime, user_data.c_str(), options.get(), handler.get());
  if (FAILED(hr)) {
    return fail("the WebView2 environment could not be created (error 0x" +
                [hr] {
                  char buf[16];
                  std::snprintf(buf, sizeof buf, "%08lx", static_cast<unsigned long>(hr));
                  return std::string(buf);
                }() +
                ")");
  }
  return {};
}

}  // namespace platform::win32
