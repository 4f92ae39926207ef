// A stand-in for the web view runtime's client library, for tests under Wine. It implements the
// interfaces the Windows runtime uses, records what the runtime does with them in a log
// (VELVARO_STANDIN_LOG) and plays a script of page actions (VELVARO_STANDIN_SCRIPT), one line at a
// time, as a page and a user would cause them:
//   wait-log <text>          until the log has a line containing <text>
//   sleep <ms>
//   call <command> <json>    the page API object's call, with the view's token
//   forged-call <command>    the same call with a wrong token (another script of the page)
//   navigate <url>           the top-level document navigates (a new document: ContentLoading)
//   new-window <url>         the page asks for a new window
//   window-info              logs the main window's rectangle, client size and caption style
//   tray-menu <text>         opens the tray menu (right click) and picks the item with that text
//   tray-click-left          a left click (press and release) on the tray icon
//   screenshot <path>        the main window as a BMP file
//   download <ok|fail> <url> a download starts; the file is written where the handlers leave it and
//                            the download completes, or it is interrupted before any byte is written
//   crash [<kind>]           a process of the web view ends (ProcessFailed; by default the
//                            top-level document's render process)
//   minimize                 minimizes the main window as its button would
//   close                    closes the main window as its close button would
// Not a browser: documents have no content beyond what the log says about them.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "webview2_com.h"

using namespace platform::win32::wv2;

#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace {

std::string narrow(const wchar_t* w) {
  if (!w) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, out.data(), n, nullptr, nullptr);
  return out;
}
std::wstring widen(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
  std::wstring out(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, out.data(), n);
  return out;
}
LPWSTR co_copy(const std::wstring& s) {
  auto* p = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
  std::wmemcpy(p, s.c_str(), s.size() + 1);
  return p;
}
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::mutex g_log_mutex;
std::vector<std::string> g_log;
void log_line(const std::string& line) {
  std::lock_guard lock(g_log_mutex);
  g_log.push_back(line);
  std::string path = env("VELVARO_STANDIN_LOG");
  if (path.empty()) return;
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
}
std::string one_line(std::string s, std::size_t max) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s.size() > max ? s.substr(0, max) : s;
}

// ---- a minimal IUnknown

template <typename... Interfaces>
struct Object : Interfaces... {
  std::vector<std::pair<IID, void*>> ids;
  LONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) && !ids.empty()) {
      *out = ids.front().second;
      AddRef();
      return S_OK;
    }
    for (auto& [id, p] : ids)
      if (IsEqualIID(riid, id)) {
        *out = p;
        AddRef();
        return S_OK;
      }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = --refs;
    if (left == 0) delete this;
    return left;
  }
  virtual ~Object() = default;
};

#define UNUSED_METHOD(sig) \
  HRESULT STDMETHODCALLTYPE sig override { return E_NOTIMPL; }

// ---- event arguments

struct NavArgs : Object<ICoreWebView2NavigationStartingEventArgs> {
  std::wstring uri;
  BOOL cancel = FALSE;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return *out = co_copy(uri), S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* v) override { return *v = TRUE, S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* v) override { return *v = FALSE, S_OK; }
  UNUSED_METHOD(get_RequestHeaders(IUnknown**))
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* v) override { return *v = cancel, S_OK; }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override { return cancel = v, S_OK; }
};

struct NewWindowArgs : Object<ICoreWebView2NewWindowRequestedEventArgs> {
  std::wstring uri;
  BOOL handled = FALSE;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return *out = co_copy(uri), S_OK; }
  UNUSED_METHOD(put_NewWindow(ICoreWebView2*))
  UNUSED_METHOD(get_NewWindow(ICoreWebView2**))
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override { return handled = v, S_OK; }
};

struct MessageArgs : Object<ICoreWebView2WebMessageReceivedEventArgs> {
  std::wstring source, json;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return *out = co_copy(source), S_OK; }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* out) override { return *out = co_copy(json), S_OK; }
};

struct Request : Object<ICoreWebView2WebResourceRequest> {
  std::wstring uri;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return *out = co_copy(uri), S_OK; }
};

struct Response : Object<IUnknown> {
  int status = 0;
  std::string headers;
  std::string body;
};

struct ResourceArgs : Object<ICoreWebView2WebResourceRequestedEventArgs> {
  Request* request = nullptr;
  IUnknown* response = nullptr;
  ~ResourceArgs() override {
    if (request) request->Release();
    if (response) response->Release();
  }
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
    request->AddRef();
    return *out = request, S_OK;
  }
  UNUSED_METHOD(get_Response(IUnknown**))
  HRESULT STDMETHODCALLTYPE put_Response(IUnknown* r) override {
    if (r) r->AddRef();
    if (response) response->Release();
    response = r;
    return S_OK;
  }
};

struct FailedArgs : Object<ICoreWebView2ProcessFailedEventArgs> {
  ProcessFailedKind kind = kRenderProcessExited;
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* out) override { return *out = kind, S_OK; }
};

struct ContentLoadingArgs : Object<ICoreWebView2ContentLoadingEventArgs> {
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* v) override { return *v = FALSE, S_OK; }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* v) override { return *v = 1, S_OK; }
};

// ---- settings, environment, controller, web view

struct Settings : Object<ICoreWebView2Settings> {
  BOOL web_message = FALSE, devtools = TRUE;
  UNUSED_METHOD(get_IsScriptEnabled(BOOL*))
  UNUSED_METHOD(put_IsScriptEnabled(BOOL))
  UNUSED_METHOD(get_IsWebMessageEnabled(BOOL*))
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) override { return web_message = v, S_OK; }
  UNUSED_METHOD(get_AreDefaultScriptDialogsEnabled(BOOL*))
  UNUSED_METHOD(put_AreDefaultScriptDialogsEnabled(BOOL))
  UNUSED_METHOD(get_IsStatusBarEnabled(BOOL*))
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) override { return S_OK; }
  UNUSED_METHOD(get_AreDevToolsEnabled(BOOL*))
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override { return devtools = v, S_OK; }
  UNUSED_METHOD(get_AreDefaultContextMenusEnabled(BOOL*))
  UNUSED_METHOD(put_AreDefaultContextMenusEnabled(BOOL))
  UNUSED_METHOD(get_AreHostObjectsAllowed(BOOL*))
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL) override { return S_OK; }
  UNUSED_METHOD(get_IsZoomControlEnabled(BOOL*))
  UNUSED_METHOD(put_IsZoomControlEnabled(BOOL))
};

struct WebView;
WebView* g_view = nullptr;
HWND g_parent = nullptr;

template <typename H>
struct Handlers {
  std::map<std::int64_t, H*> list;
  std::int64_t next = 1;
  HRESULT add(H* h, EventToken* token) {
    h->AddRef();
    list[next] = h;
    token->value = next++;
    return S_OK;
  }
  HRESULT remove(EventToken token) {
    auto it = list.find(token.value);
    if (it != list.end()) {
      it->second->Release();
      list.erase(it);
    }
    return S_OK;
  }
};

struct DownloadOperation : Object<ICoreWebView2DownloadOperation> {
  std::wstring uri, result;
  DownloadState state = kDownloadInProgress;
  Handlers<ICoreWebView2StateChangedEventHandler> state_changed;
  ~DownloadOperation() override {
    for (auto& [t, h] : state_changed.list) h->Release();
  }
  UNUSED_METHOD(add_BytesReceivedChanged(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_BytesReceivedChanged(EventToken))
  UNUSED_METHOD(add_EstimatedEndTimeChanged(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_EstimatedEndTimeChanged(EventToken))
  HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* h, EventToken* t) override {
    return state_changed.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_StateChanged(EventToken t) override { return state_changed.remove(t); }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return *out = co_copy(uri), S_OK; }
  UNUSED_METHOD(get_ContentDisposition(LPWSTR*))
  UNUSED_METHOD(get_MimeType(LPWSTR*))
  UNUSED_METHOD(get_TotalBytesToReceive(INT64*))
  UNUSED_METHOD(get_BytesReceived(INT64*))
  UNUSED_METHOD(get_EstimatedEndTime(LPWSTR*))
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* out) override { return *out = co_copy(result), S_OK; }
  HRESULT STDMETHODCALLTYPE get_State(DownloadState* out) override { return *out = state, S_OK; }
  void set_state(DownloadState s) {
    state = s;
    for (auto& [t, h] : state_changed.list) h->Invoke(this, nullptr);
  }
};

struct DownloadArgs : Object<ICoreWebView2DownloadStartingEventArgs> {
  DownloadOperation* operation = nullptr;
  BOOL cancel = FALSE, handled = FALSE;
  ~DownloadArgs() override {
    if (operation) operation->Release();
  }
  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** out) override {
    operation->AddRef();
    return *out = operation, S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* v) override { return *v = cancel, S_OK; }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override { return cancel = v, S_OK; }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* out) override {
    return *out = co_copy(operation->result), S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) override {
    if (!path) return E_INVALIDARG;
    operation->result = path;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* v) override { return *v = handled, S_OK; }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override { return handled = v, S_OK; }
};

struct Environment;

struct WebView : Object<ICoreWebView2_4> {
  Environment* environment;
  Settings* settings = new Settings;
  std::vector<std::wstring> scripts;
  std::wstring filter;
  std::wstring source;
  Handlers<ICoreWebView2NavigationStartingEventHandler> navigation;
  Handlers<ICoreWebView2ContentLoadingEventHandler> content_loading;
  Handlers<ICoreWebView2NewWindowRequestedEventHandler> new_window;
  Handlers<ICoreWebView2WebMessageReceivedEventHandler> message;
  Handlers<ICoreWebView2WebResourceRequestedEventHandler> resource;
  Handlers<ICoreWebView2ProcessFailedEventHandler> failed;
  Handlers<ICoreWebView2DownloadStartingEventHandler> download;
  explicit WebView(Environment* env) : environment(env) {
    ids = {{IID{0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}},
            static_cast<ICoreWebView2_4*>(this)},
           {kIID_ICoreWebView2_4, static_cast<ICoreWebView2_4*>(this)}};
  }
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    settings->AddRef();
    return *out = settings, S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return *out = co_copy(source), S_OK; }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  UNUSED_METHOD(NavigateToString(LPCWSTR))
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                   EventToken* t) override {
    return navigation.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventToken t) override { return navigation.remove(t); }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* h, EventToken* t) override {
    return content_loading.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventToken t) override { return content_loading.remove(t); }
  UNUSED_METHOD(add_SourceChanged(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_SourceChanged(EventToken))
  UNUSED_METHOD(add_HistoryChanged(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_HistoryChanged(EventToken))
  UNUSED_METHOD(add_NavigationCompleted(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_NavigationCompleted(EventToken))
  UNUSED_METHOD(add_FrameNavigationStarting(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_FrameNavigationStarting(EventToken))
  UNUSED_METHOD(add_FrameNavigationCompleted(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_FrameNavigationCompleted(EventToken))
  UNUSED_METHOD(add_ScriptDialogOpening(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_ScriptDialogOpening(EventToken))
  UNUSED_METHOD(add_PermissionRequested(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_PermissionRequested(EventToken))
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h, EventToken* t) override {
    return failed.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventToken t) override { return failed.remove(t); }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h) override {
    scripts.emplace_back(script);
    log_line("script-added " + one_line(narrow(script), 70));
    if (h) h->Invoke(S_OK, L"id");
    return S_OK;
  }
  UNUSED_METHOD(RemoveScriptToExecuteOnDocumentCreated(LPCWSTR))
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* h) override {
    log_line("execute " + one_line(narrow(script), 200));
    if (h) h->Invoke(S_OK, L"null");
    return S_OK;
  }
  UNUSED_METHOD(CapturePreview(int, IStream*, IUnknown*))
  UNUSED_METHOD(Reload())
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    log_line("reply " + one_line(narrow(json), 400));
    return S_OK;
  }
  UNUSED_METHOD(PostWebMessageAsString(LPCWSTR))
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                   EventToken* t) override {
    return message.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventToken t) override { return message.remove(t); }
  UNUSED_METHOD(CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, IUnknown*))
  UNUSED_METHOD(get_BrowserProcessId(UINT32*))
  UNUSED_METHOD(get_CanGoBack(BOOL*))
  UNUSED_METHOD(get_CanGoForward(BOOL*))
  UNUSED_METHOD(GoBack())
  UNUSED_METHOD(GoForward())
  UNUSED_METHOD(GetDevToolsProtocolEventReceiver(LPCWSTR, IUnknown**))
  UNUSED_METHOD(Stop())
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                   EventToken* t) override {
    return new_window.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventToken t) override { return new_window.remove(t); }
  UNUSED_METHOD(add_DocumentTitleChanged(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_DocumentTitleChanged(EventToken))
  UNUSED_METHOD(get_DocumentTitle(LPWSTR*))
  UNUSED_METHOD(AddHostObjectToScript(LPCWSTR, VARIANT*))
  UNUSED_METHOD(RemoveHostObjectFromScript(LPCWSTR))
  UNUSED_METHOD(OpenDevToolsWindow())
  UNUSED_METHOD(add_ContainsFullScreenElementChanged(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_ContainsFullScreenElementChanged(EventToken))
  UNUSED_METHOD(get_ContainsFullScreenElement(BOOL*))
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* h,
                                                     EventToken* t) override {
    return resource.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventToken t) override { return resource.remove(t); }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, WebResourceContext) override {
    filter = uri;
    log_line("resource-filter " + narrow(uri));
    return S_OK;
  }
  UNUSED_METHOD(RemoveWebResourceRequestedFilter(LPCWSTR, WebResourceContext))
  UNUSED_METHOD(add_WindowCloseRequested(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_WindowCloseRequested(EventToken))
  UNUSED_METHOD(add_WebResourceResponseReceived(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_WebResourceResponseReceived(EventToken))
  UNUSED_METHOD(NavigateWithWebResourceRequest(IUnknown*))
  UNUSED_METHOD(add_DOMContentLoaded(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_DOMContentLoaded(EventToken))
  UNUSED_METHOD(get_CookieManager(IUnknown**))
  UNUSED_METHOD(get_Environment(ICoreWebView2Environment**))
  UNUSED_METHOD(TrySuspend(IUnknown*))
  UNUSED_METHOD(Resume())
  UNUSED_METHOD(get_IsSuspended(BOOL*))
  UNUSED_METHOD(SetVirtualHostNameToFolderMapping(LPCWSTR, LPCWSTR, int))
  UNUSED_METHOD(ClearVirtualHostNameToFolderMapping(LPCWSTR))
  UNUSED_METHOD(add_FrameCreated(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_FrameCreated(EventToken))
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* h,
                                                 EventToken* t) override {
    return download.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventToken t) override { return download.remove(t); }

  // The page's side.
  bool navigate_top(const std::wstring& uri);
  void serve(const std::wstring& uri);
  void post(const std::string& json);
  std::string token() const;
};

struct Controller : Object<ICoreWebView2Controller> {
  WebView* view;
  HWND parent;
  HWND child = nullptr;
  explicit Controller(WebView* v, HWND p) : view(v), parent(p) {}
  UNUSED_METHOD(get_IsVisible(BOOL*))
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override {
    log_line(std::string("visible ") + (v ? "1" : "0"));
    return S_OK;
  }
  UNUSED_METHOD(get_Bounds(RECT*))
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
    log_line("bounds " + std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
    return S_OK;
  }
  UNUSED_METHOD(get_ZoomFactor(double*))
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double f) override {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", f);
    log_line(std::string("zoom ") + buf);
    return S_OK;
  }
  UNUSED_METHOD(add_ZoomFactorChanged(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_ZoomFactorChanged(EventToken))
  UNUSED_METHOD(SetBoundsAndZoomFactor(RECT, double))
  HRESULT STDMETHODCALLTYPE MoveFocus(int) override { return S_OK; }
  UNUSED_METHOD(add_MoveFocusRequested(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_MoveFocusRequested(EventToken))
  UNUSED_METHOD(add_GotFocus(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_GotFocus(EventToken))
  UNUSED_METHOD(add_LostFocus(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_LostFocus(EventToken))
  UNUSED_METHOD(add_AcceleratorKeyPressed(IUnknown*, EventToken*))
  UNUSED_METHOD(remove_AcceleratorKeyPressed(EventToken))
  UNUSED_METHOD(get_ParentWindow(HWND*))
  UNUSED_METHOD(put_ParentWindow(HWND))
  UNUSED_METHOD(NotifyParentWindowPositionChanged())
  HRESULT STDMETHODCALLTYPE Close() override {
    log_line("controller-closed");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    view->AddRef();
    return *out = view, S_OK;
  }
};

void run_later(std::function<void()> fn);

struct Environment : Object<ICoreWebView2Environment> {
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    handler->AddRef();
    AddRef();
    run_later([this, parent, handler] {
      auto* view = new WebView(this);
      g_view = view;
      g_parent = parent;
      auto* controller = new Controller(view, parent);
      controller->ids = {{IID{0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}},
                          static_cast<ICoreWebView2Controller*>(controller)}};
      log_line("controller");
      handler->Invoke(S_OK, controller);
      controller->Release();
      handler->Release();
      Release();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR, LPCWSTR headers,
                                                      IUnknown** out) override {
    auto* r = new Response;
    r->ids = {{IID_IUnknown, static_cast<IUnknown*>(r)}};
    r->status = status;
    r->headers = narrow(headers);
    if (content) {
      char buf[4096];
      ULONG got = 0;
      while (SUCCEEDED(content->Read(buf, sizeof buf, &got)) && got > 0) r->body.append(buf, got);
    }
    *out = r;
    return S_OK;
  }
};

// ---- page side

bool WebView::navigate_top(const std::wstring& uri) {
  auto* args = new NavArgs;
  args->uri = uri;
  for (auto& [t, h] : navigation.list) h->Invoke(this, args);
  bool allowed = !args->cancel;
  args->Release();
  log_line("navigation " + narrow(uri.c_str()) + (allowed ? " allowed" : " refused"));
  if (allowed) {
    source = uri;
    serve(uri);
    // The new document's content starts coming.
    auto* loading = new ContentLoadingArgs;
    for (auto& [t, h] : content_loading.list) h->Invoke(this, loading);
    loading->Release();
    log_line("content-loading " + narrow(uri.c_str()));
  }
  return allowed;
}

void WebView::serve(const std::wstring& uri) {
  std::wstring prefix = filter.substr(0, filter.size() - 1);  // "vxapp://localhost/"
  if (filter.empty() || uri.rfind(prefix, 0) != 0) return;
  auto* request = new Request;
  request->uri = uri;
  auto* args = new ResourceArgs;
  args->request = request;
  for (auto& [t, h] : resource.list) h->Invoke(this, args);
  auto* response = static_cast<Response*>(args->response);
  if (response)
    log_line("resource " + narrow(uri.c_str()) + " " + std::to_string(response->status) + " " +
             std::to_string(response->body.size()) + " " + one_line(response->headers, 80));
  else
    log_line("resource " + narrow(uri.c_str()) + " unanswered");
  args->Release();
}

std::string WebView::token() const {
  for (const auto& s : scripts) {
    std::string text = narrow(s.c_str());
    auto at = text.find("\"token\":\"");
    if (at == std::string::npos) continue;
    at += 9;
    return text.substr(at, text.find('"', at) - at);
  }
  return {};
}

void WebView::post(const std::string& json) {
  auto* args = new MessageArgs;
  args->source = source;
  args->json = widen(json);
  for (auto& [t, h] : message.list) h->Invoke(this, args);
  args->Release();
}

HRESULT WebView::Navigate(LPCWSTR uri) {
  std::wstring target = uri;
  AddRef();
  run_later([this, target] {
    navigate_top(target);
    Release();
  });
  return S_OK;
}

// ---- the script of page actions, run from a timer on a window of its own

HWND g_driver = nullptr;
std::vector<std::string> g_steps;
std::size_t g_step = 0;
DWORD g_sleep_until = 0;
int g_call_id = 0;
std::map<int, std::function<void()>> g_later;
int g_next_later = 1;

void run_later(std::function<void()> fn) {
  int id = g_next_later++;
  g_later[id] = std::move(fn);
  PostMessageW(g_driver, WM_APP + 7, static_cast<WPARAM>(id), 0);
}

HWND find_window(const wchar_t* cls) {
  struct Find {
    const wchar_t* cls;
    HWND found;
  } f{cls, nullptr};
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<Find*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        wchar_t name[64];
        GetClassNameW(h, name, 64);
        if (pid == GetCurrentProcessId() && wcscmp(name, f->cls) == 0) {
          f->found = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.found;
}


void save_bmp(HWND hwnd, const std::string& path) {
  RECT r;
  GetWindowRect(hwnd, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  BITMAPINFOHEADER bi{};
  bi.biSize = sizeof bi;
  bi.biWidth = w;
  bi.biHeight = h;
  bi.biPlanes = 1;
  bi.biBitCount = 24;
  std::vector<char> pixels(((w * 3 + 3) & ~3) * h);
  GetDIBits(mem, bmp, 0, h, pixels.data(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
  BITMAPFILEHEADER bf{};
  bf.bfType = 0x4D42;
  bf.bfOffBits = sizeof bf + sizeof bi;
  bf.bfSize = bf.bfOffBits + static_cast<DWORD>(pixels.size());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<char*>(&bf), sizeof bf);
  out.write(reinterpret_cast<char*>(&bi), sizeof bi);
  out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  log_line("screenshot " + std::to_string(w) + "x" + std::to_string(h));
}

std::string json_text(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// While the tray menu is open: find the wanted item in it, close the menu and choose the item the
// way a click would, by its command to the menu's owner.
void pick_menu_item(const std::string& choice, HWND host) {
  HWND menu_window = nullptr;
  for (int i = 0; i < 100 && !menu_window; ++i) {
    HWND candidate = FindWindowW(L"#32768", nullptr);
    if (candidate && IsWindowVisible(candidate)) menu_window = candidate;
    else Sleep(100);
  }
  if (!menu_window) {
    log_line("menu-not-shown");
    return;
  }
  auto menu = reinterpret_cast<HMENU>(SendMessageW(menu_window, 0x01E1 /* MN_GETHMENU */, 0, 0));
  std::string items;
  UINT chosen = 0;
  for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
    wchar_t text[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    std::string t = narrow(text);
    items += (items.empty() ? "" : "|") + (state & MF_SEPARATOR ? std::string("---") : t) +
             (state & MF_CHECKED ? "[x]" : "") + (state & MF_GRAYED ? "[off]" : "");
    if (t == choice) chosen = GetMenuItemID(menu, i);
  }
  log_line("menu " + items);
  PostMessageW(host, WM_CANCELMODE, 0, 0);
  if (chosen) {
    log_line("menu-choose " + choice);
    PostMessageW(host, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  } else {
    log_line("menu-missing " + choice);
  }
}

// One step; false while it waits.
bool step(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  std::string rest;
  std::getline(in, rest);
  if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  if (verb.empty() || verb[0] == '#') return true;
  if (verb == "sleep") {
    if (g_sleep_until == 0) g_sleep_until = GetTickCount() + std::stoul(rest);
    if (GetTickCount() < g_sleep_until) return false;
    g_sleep_until = 0;
    return true;
  }
  if (verb == "wait-log") {
    std::lock_guard lock(g_log_mutex);
    for (const auto& l : g_log)
      if (l.find(rest) != std::string::npos) return true;
    return false;
  }
  if (!g_view) return false;
  if (verb == "call" || verb == "forged-call") {
    std::string command = rest.substr(0, rest.find(' '));
    std::string args = rest.find(' ') == std::string::npos ? "{}" : rest.substr(rest.find(' ') + 1);
    std::string token = verb == "call" ? g_view->token() : std::string("not-the-token");
    int id = ++g_call_id;
    log_line("calling " + std::to_string(id) + " " + command);
    // As the page API object sends it: the message is JSON text, which the channel script posts
    // as the string m beside the call id.
    std::string message = "{\"t\":" + json_text(token) + ",\"u\":" + json_text(narrow(g_view->source.c_str())) +
                          ",\"c\":" + json_text(command) + ",\"a\":" + args + "}";
    g_view->post("{\"i\":" + std::to_string(id) + ",\"m\":" + json_text(message) + "}");
    return true;
  }
  if (verb == "navigate") {
    g_view->navigate_top(widen(rest));
    return true;
  }
  if (verb == "new-window") {
    auto* args = new NewWindowArgs;
    args->uri = widen(rest);
    for (auto& [t, h] : g_view->new_window.list) h->Invoke(g_view, args);
    log_line("new-window " + rest + " handled=" + (args->handled ? "1" : "0"));
    args->Release();
    return true;
  }
  if (verb == "download") {
    const bool ok = rest.rfind("ok ", 0) == 0;
    const std::string url = rest.substr(rest.find(' ') + 1);
    auto* args = new DownloadArgs;
    args->operation = new DownloadOperation;
    args->operation->uri = widen(url);
    // The engine proposes the name from the URL in a folder of its own choosing.
    args->operation->result = L"C:\\users\\Public\\engine-folder\\" + widen(url.substr(url.rfind('/') + 1));
    for (auto& [t, h] : g_view->download.list) h->Invoke(g_view, args);
    const std::wstring path = args->operation->result;
    log_line("download " + url + " cancel=" + (args->cancel ? "1" : "0") + " handled=" +
             (args->handled ? "1" : "0") + " path=" + narrow(path.c_str()));
    if (!args->cancel) {
      if (ok) {
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        if (file != INVALID_HANDLE_VALUE) {
          WriteFile(file, "downloaded", 10, &written, nullptr);
          CloseHandle(file);
        }
        args->operation->set_state(written == 10 ? kDownloadCompleted : kDownloadInterrupted);
      } else {
        args->operation->set_state(kDownloadInterrupted);
      }
    }
    args->Release();
    return true;
  }
  if (verb == "crash") {
    auto* args = new FailedArgs;
    if (!rest.empty()) args->kind = static_cast<ProcessFailedKind>(std::stoi(rest));
    log_line("process-failed kind=" + std::to_string(static_cast<int>(args->kind)));
    for (auto& [t, h] : g_view->failed.list) h->Invoke(g_view, args);
    args->Release();
    return true;
  }
  HWND window = find_window(L"VelvaroWindow");
  if (verb == "window-info") {
    if (!window) return false;
    RECT outer, client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    LONG style = GetWindowLongW(window, GWL_STYLE);
    wchar_t title[128];
    GetWindowTextW(window, title, 128);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &mi);
    log_line("window title=" + narrow(title) + " outer=" + std::to_string(outer.left) + "," +
             std::to_string(outer.top) + "," + std::to_string(outer.right - outer.left) + "x" +
             std::to_string(outer.bottom - outer.top) + " client=" + std::to_string(client.right) + "x" +
             std::to_string(client.bottom) + " client-top-gap=" + std::to_string(origin.y - outer.top) +
             " work=" + std::to_string(mi.rcWork.right - mi.rcWork.left) + "x" +
             std::to_string(mi.rcWork.bottom - mi.rcWork.top) + " thickframe=" +
             ((style & WS_THICKFRAME) ? "1" : "0") + " visible=" + (IsWindowVisible(window) ? "1" : "0"));
    return true;
  }
  HWND host = find_window(L"VelvaroRuntimeHost");
  if (verb == "tray-click-left") {
    if (!host) return false;
    PostMessageW(host, WM_APP + 2, 0, MAKELPARAM(WM_LBUTTONDOWN, 1));
    PostMessageW(host, WM_APP + 2, 0, MAKELPARAM(WM_LBUTTONUP, 1));
    return true;
  }
  if (verb == "tray-menu") {
    if (!host) return false;
    PostMessageW(host, WM_APP + 2, MAKEWPARAM(100, 100), MAKELPARAM(WM_CONTEXTMENU, 1));
    // The menu runs a loop of its own on this thread: another thread picks from it.
    std::thread([choice = rest, host] { pick_menu_item(choice, host); }).detach();
    return true;
  }
  if (verb == "minimize") {
    if (!window) return false;
    ShowWindow(window, SW_MINIMIZE);
    log_line(std::string("minimized ") + (IsIconic(window) ? "1" : "0"));
    return true;
  }
  if (verb == "screenshot") {
    if (!window) return false;
    save_bmp(window, rest);
    return true;
  }
  if (verb == "close") {
    if (!window) return false;
    PostMessageW(window, WM_CLOSE, 0, 0);
    return true;
  }
  log_line("unknown step " + line);
  return true;
}

LRESULT CALLBACK driver_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_APP + 7) {
    auto it = g_later.find(static_cast<int>(wparam));
    if (it != g_later.end()) {
      auto fn = std::move(it->second);
      g_later.erase(it);
      fn();
    }
    return 0;
  }
  if (msg == WM_TIMER) {
    while (g_step < g_steps.size() && step(g_steps[g_step])) {
      ++g_step;
      if (g_step == g_steps.size()) log_line("script-done");
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

void start_driver() {
  if (g_driver) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = driver_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VelvaroStandInDriver";
  RegisterClassW(&wc);
  g_driver = CreateWindowW(L"VelvaroStandInDriver", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  std::ifstream in(env("VELVARO_STANDIN_SCRIPT"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.back() == '\r') line.pop_back(), g_steps.push_back(line);
    else g_steps.push_back(line);
  // Timers also run inside the modal loops of menus and window moves.
  SetTimer(g_driver, 1, 100, nullptr);
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool, int runtime_kind, LPCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  start_driver();
  log_line("environment kind=" + std::to_string(runtime_kind) + " data=" + narrow(user_data_folder));
  if (options) {
    ICoreWebView2EnvironmentOptions4* options4 = nullptr;
    if (SUCCEEDED(options->QueryInterface(kIID_ICoreWebView2EnvironmentOptions4,
                                          reinterpret_cast<void**>(&options4))) &&
        options4) {
      UINT32 count = 0;
      ICoreWebView2CustomSchemeRegistration** list = nullptr;
      options4->GetCustomSchemeRegistrations(&count, &list);
      for (UINT32 i = 0; i < count; ++i) {
        LPWSTR name = nullptr;
        BOOL secure = FALSE, authority = FALSE;
        list[i]->get_SchemeName(&name);
        list[i]->get_TreatAsSecure(&secure);
        list[i]->get_HasAuthorityComponent(&authority);
        log_line("scheme " + narrow(name) + " secure=" + std::to_string(secure) +
                 " authority=" + std::to_string(authority));
        CoTaskMemFree(name);
        list[i]->Release();
      }
      CoTaskMemFree(list);
      options4->Release();
    }
  }
  handler->AddRef();
  run_later([handler] {
    auto* environment = new Environment;
    environment->ids = {{IID{0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}},
                         static_cast<ICoreWebView2Environment*>(environment)}};
    handler->Invoke(S_OK, environment);
    environment->Release();
    handler->Release();
  });
  return S_OK;
}
