// The web view's COM interfaces, declared here from the vendor's public reference: only the
// interfaces this runtime calls or implements, each with every slot up to the last one it uses, in
// the reference's vtable order (a wrong slot would call the wrong method, and only on real Windows).
// Slots the runtime never calls keep their names but take untyped pointers.
#pragma once

#include <objidl.h>
#include <unknwn.h>
#include <windows.h>

#include <cstdint>

// COM interfaces have no virtual destructor: objects go through Release().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace platform::win32::wv2 {

// The add_*/remove_* registration token.
struct EventToken {
  // Only the value that an add_* call writes is meaningful: keep it and pass the same struct, by
  // value, to the matching remove_* call. A single 64-bit field keeps the struct the size that the
  // web view passes across the interface.
  std::int64_t value;
};

// Only the context that matches every kind of resource is named. AddWebResourceRequestedFilter and
// RemoveWebResourceRequestedFilter take it as their second argument.
enum WebResourceContext : int { kResourceContextAll = 0 };
// The web view reports these values through get_ProcessFailedKind and code compares them as given.
// Keep each number as it stands: the list is not consecutive, so renumbering or looping over it
// would misread a report.
enum ProcessFailedKind : int {
  kBrowserProcessExited = 0,
  kRenderProcessExited = 1,
  kRenderProcessUnresponsive = 2,
  kFrameRenderProcessExited = 3,
  kUtilityProcessExited = 4,
  kGpuProcessExited = 6,
};
// These are the values get_State reports on a download operation. The numbers must stay as the web
// view reports them, because they are read straight into this enum.
enum DownloadState : int { kDownloadInProgress = 0, kDownloadInterrupted = 1, kDownloadCompleted = 2 };

// These forward declarations let the handler interfaces below name these types before their
// vtables appear further down.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2DownloadOperation;

// ---- handlers the runtime implements (IUnknown + Invoke)

struct DECLSPEC_NOVTABLE ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  // This is called once the asynchronous environment creation ends. Use environment only when
  // error is a success code. Keeping it past this call needs its own reference, such as an AddRef
  // or a ComPtr.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Environment* environment) = 0;
};
struct DECLSPEC_NOVTABLE ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  // This delivers the controller asked for through
  // ICoreWebView2Environment::CreateCoreWebView2Controller. As with the environment, check error
  // before touching controller.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Controller* controller) = 0;
};
struct DECLSPEC_NOVTABLE ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
  // result_json is the script's result as JSON text. The caller of Invoke owns it, so copy it
  // before returning if it is needed later.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, LPCWSTR result_json) = 0;
};
struct DECLSPEC_NOVTABLE ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
  // id is what RemoveScriptToExecuteOnDocumentCreated takes later to drop the script. Copy it if
  // it is kept.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, LPCWSTR id) = 0;
};

// These are declared before the template below so that each handler alias can name its argument
// type. Their vtables follow in the event-argument section.
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2ContentLoadingEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2DownloadStartingEventArgs;

// Every web view event handler has the same Invoke(sender, args) shape, so one template gives each
// event its own C++ type. The type does not carry an IID. An implementation must still answer
// QueryInterface with the matching kIID_* constant from below.
template <typename Args>
struct DECLSPEC_NOVTABLE WebViewEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, Args* args) = 0;
};
using ICoreWebView2NavigationStartingEventHandler = WebViewEventHandler<ICoreWebView2NavigationStartingEventArgs>;
using ICoreWebView2ContentLoadingEventHandler = WebViewEventHandler<ICoreWebView2ContentLoadingEventArgs>;
using ICoreWebView2NewWindowRequestedEventHandler = WebViewEventHandler<ICoreWebView2NewWindowRequestedEventArgs>;
using ICoreWebView2WebMessageReceivedEventHandler = WebViewEventHandler<ICoreWebView2WebMessageReceivedEventArgs>;
using ICoreWebView2WebResourceRequestedEventHandler =
    WebViewEventHandler<ICoreWebView2WebResourceRequestedEventArgs>;
using ICoreWebView2ProcessFailedEventHandler = WebViewEventHandler<ICoreWebView2ProcessFailedEventArgs>;
using ICoreWebView2DownloadStartingEventHandler = WebViewEventHandler<ICoreWebView2DownloadStartingEventArgs>;

// This is not an instance of the template. Its sender is the download operation rather than
// ICoreWebView2, and args is left as a bare IUnknown.
struct DECLSPEC_NOVTABLE ICoreWebView2StateChangedEventHandler : IUnknown {
  // The new state is not passed in; read it from sender with get_State.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2DownloadOperation* sender, IUnknown* args) = 0;
};

// ---- environment options and the custom scheme registration (implemented by the runtime)

struct DECLSPEC_NOVTABLE ICoreWebView2CustomSchemeRegistration : IUnknown {
  // The runtime implements this object, so the web view may call any of these seven slots and each
  // one needs a working body. Under COM rules, strings handed back through LPWSTR* are allocated
  // with CoTaskMemAlloc, because the caller frees them.
  virtual HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL value) = 0;
  // GetAllowedOrigins hands out an array of count strings. The caller frees both the array and
  // each string.
  virtual HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32 count, LPCWSTR* origins) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL value) = 0;
};

struct DECLSPEC_NOVTABLE ICoreWebView2EnvironmentOptions : IUnknown {
  // The runtime implements this interface and passes it to the environment factory as its options
  // argument. As with the scheme registration, the web view can call any slot here, and get_* out
  // strings go to the caller.
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL value) = 0;
};

// Not derived from ICoreWebView2EnvironmentOptions: its own vtable starts after IUnknown.
struct DECLSPEC_NOVTABLE ICoreWebView2EnvironmentOptions4 : IUnknown {
  // The options object must return this vtable from QueryInterface for
  // kIID_ICoreWebView2EnvironmentOptions4. GetCustomSchemeRegistrations hands back an array of
  // count registrations, each with its own reference for the caller to release.
  virtual HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(UINT32* count,
                                                                 ICoreWebView2CustomSchemeRegistration*** list) = 0;
  // The list and its registrations are only borrowed for the call. Keeping a registration
  // afterwards needs an AddRef on it.
  virtual HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32 count,
                                                                 ICoreWebView2CustomSchemeRegistration** list) = 0;
};

// ---- objects the web view hands out

struct DECLSPEC_NOVTABLE ICoreWebView2Settings : IUnknown {
  // Getters and setters alternate in pairs, each put_ in the slot after its get_. Inserting or
  // dropping one entry shifts every later setting onto the wrong method.
  virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) = 0;
  // IsZoomControlEnabled is the last slot declared. Calling any later setting means first adding
  // every slot in between, in reference order.
  virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) = 0;
};

struct DECLSPEC_NOVTABLE ICoreWebView2Environment : IUnknown {
  // This call is asynchronous. The HRESULT covers only the request; the controller arrives later
  // through the handler's Invoke.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
  // This builds a response for a WebResourceRequested event. content is the body stream, and the
  // IUnknown written to response is what put_Response on the event arguments takes.
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                              LPCWSTR headers, IUnknown** response) = 0;
};

struct DECLSPEC_NOVTABLE ICoreWebView2Controller : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
  // put_Bounds takes the RECT by value, in the parent window's client coordinates.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* factor) = 0;
  // put_ZoomFactor scales the page. A factor of 1.0 is unscaled, which matches the default of
  // PageView's zoom_.
  virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double factor) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double factor) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  // This is the last slot declared. The web view is reached from its controller here, and the
  // caller gets its own reference.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) = 0;
};

// Unlike the other interfaces, every slot through remove_WindowCloseRequested is declared, even
// where unused. ICoreWebView2_2 and later derive from this interface, and their slots are numbered
// after its last one. A missing base slot would shift every derived method.
struct DECLSPEC_NOVTABLE ICoreWebView2 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
  // Navigate starts a navigation and returns at once. NavigationStarting and the other events
  // report how it goes.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) = 0;
  // Each add_ writes a token that only the matching remove_ accepts. Each pair stays adjacent in
  // the table, in reference order.
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                           EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                       EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                      EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventToken token) = 0;
  // The script runs at the start of each new document, before the page's own scripts. Its id comes
  // through the handler, not the return value, and RemoveScriptToExecuteOnDocumentCreated takes
  // that id.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;
  // The result reaches handler as JSON text. The HRESULT returned here says only whether the
  // script was queued.
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                                  ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE CapturePreview(int format, IStream* stream, IUnknown* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
  // PostWebMessageAsJson sends json to the page, where it arrives already parsed.
  // PostWebMessageAsString sends the text as a plain string.
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) = 0;
  // WebMessageReceived carries the messages the page posts. Its arguments give each message as
  // JSON, together with the source URI of the document that sent it.
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                           EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR method, LPCWSTR params, IUnknown* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* pid) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR event, IUnknown** receiver) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  // NewWindowRequested fires before a new window opens. Setting Handled on the arguments stops the
  // web view from opening its own popup.
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                           EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) = 0;
  // WebResourceRequested fires only for requests that match a filter added with
  // AddWebResourceRequestedFilter. The handler and at least one filter both have to be in place.
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                             EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventToken token) = 0;
  // uri is a pattern in which * matches any run of characters. Removing a filter takes the same
  // pattern and context.
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, WebResourceContext context) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri, WebResourceContext context) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventToken token) = 0;
};

// Each numbered interface extends the one before it, so its slots continue the parent's vtable. It
// is reached by QueryInterface on the web view, and that call fails on a web view that lacks it.
struct DECLSPEC_NOVTABLE ICoreWebView2_2 : ICoreWebView2 {
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(IUnknown* request) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CookieManager(IUnknown** manager) = 0;
  // get_Environment gives back the environment that created this web view, with a reference for
  // the caller. CreateWebResourceResponse is called on that environment.
  virtual HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) = 0;
};

struct DECLSPEC_NOVTABLE ICoreWebView2_3 : ICoreWebView2_2 {
  virtual HRESULT STDMETHODCALLTYPE TrySuspend(IUnknown* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE Resume() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(LPCWSTR host, LPCWSTR folder, int kind) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR host) = 0;
};

// This interface is requested with kIID_ICoreWebView2_4. DownloadStarting exists only here, so
// that QueryInterface must succeed before any download handler can be registered.
struct DECLSPEC_NOVTABLE ICoreWebView2_4 : ICoreWebView2_3 {
  virtual HRESULT STDMETHODCALLTYPE add_FrameCreated(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                         EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventToken token) = 0;
};

// ---- event arguments

struct DECLSPEC_NOVTABLE ICoreWebView2NavigationStartingEventArgs : IUnknown {
  // Setting Cancel to TRUE before the handler returns stops the navigation. The uri string goes to
  // the caller to free.
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(IUnknown** headers) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
};

struct DECLSPEC_NOVTABLE ICoreWebView2ContentLoadingEventArgs : IUnknown {
  // get_IsErrorPage tells whether the content now loading is an error page instead of the
  // requested one.
  virtual HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) = 0;
};

struct DECLSPEC_NOVTABLE ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
  // get_Uri gives the address the page asked to open. put_NewWindow and get_NewWindow stay
  // declared only because put_Handled is the slot after them.
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* web_view) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** web_view) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

struct DECLSPEC_NOVTABLE ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  // get_Source is the URI of the document that posted. get_WebMessageAsJson returns the posted
  // value as JSON, so a plain string sent by the page arrives quoted.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;
};

struct DECLSPEC_NOVTABLE ICoreWebView2WebResourceRequest : IUnknown {
  // get_Uri is the first slot and the only one declared.
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
};

// put_Response takes the IUnknown that CreateWebResourceResponse produced. Leaving it unset lets
// the request continue as usual.
struct DECLSPEC_NOVTABLE ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Response(IUnknown** response) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Response(IUnknown* response) = 0;
};

struct DECLSPEC_NOVTABLE ICoreWebView2ProcessFailedEventArgs : IUnknown {
  // This is the only slot declared. The kind is one of the ProcessFailedKind values above.
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* kind) = 0;
};

// put_ResultFilePath chooses where the file is written, and put_Cancel drops the download. Setting
// Handled to TRUE keeps the web view's own download interface from showing.
struct DECLSPEC_NOVTABLE ICoreWebView2DownloadStartingEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** operation) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

// This object tracks a download's progress. add_StateChanged takes the handler declared above, and
// the state and final path are read through get_State and get_ResultFilePath.
struct DECLSPEC_NOVTABLE ICoreWebView2DownloadOperation : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE add_BytesReceivedChanged(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_BytesReceivedChanged(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_EstimatedEndTimeChanged(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_EstimatedEndTimeChanged(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* handler,
                                                     EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_StateChanged(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_EstimatedEndTime(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) = 0;
  // get_State is the last slot declared, so the reference's later slots cannot be reached through
  // this struct.
  virtual HRESULT STDMETHODCALLTYPE get_State(DownloadState* state) = 0;
};

// ---- interface ids, as the reference gives them

inline constexpr IID kIID_ICoreWebView2_4 = {0x20d02d59, 0x6df2, 0x42dc, {0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02}};
// Each id must match the reference byte for byte. QueryInterface compares all sixteen bytes, so
// one changed digit makes the interface look absent.
inline constexpr IID kIID_ICoreWebView2EnvironmentOptions = {
    0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
inline constexpr IID kIID_ICoreWebView2EnvironmentOptions4 = {
    0xac52d13f, 0x0d38, 0x475a, {0x9d, 0xca, 0x87, 0x65, 0x80, 0xd6, 0x79, 0x3e}};
inline constexpr IID kIID_ICoreWebView2CustomSchemeRegistration = {
    0xd60ac92c, 0x37a6, 0x4b26, {0xa3, 0x9e, 0x95, 0xcf, 0xe5, 0x90, 0x47, 0xbb}};
// These are the ids of the handlers the runtime implements. Each handler's QueryInterface is to
// accept its own id here, alongside IUnknown.
inline constexpr IID kIID_EnvironmentCompletedHandler = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
inline constexpr IID kIID_ControllerCompletedHandler = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr IID kIID_ExecuteScriptCompletedHandler = {
    0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
inline constexpr IID kIID_AddScriptCompletedHandler = {
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
inline constexpr IID kIID_NavigationStartingEventHandler = {
    0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
inline constexpr IID kIID_ContentLoadingEventHandler = {
    0x364471e7, 0xf2be, 0x4910, {0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b}};
inline constexpr IID kIID_NewWindowRequestedEventHandler = {
    0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
inline constexpr IID kIID_WebMessageReceivedEventHandler = {
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
inline constexpr IID kIID_WebResourceRequestedEventHandler = {
    0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
inline constexpr IID kIID_ProcessFailedEventHandler = {
    0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
inline constexpr IID kIID_DownloadStartingEventHandler = {
    0xefedc989, 0xc396, 0x41ca, {0x83, 0xf7, 0x07, 0xf8, 0x45, 0xa5, 0x57, 0x24}};
inline constexpr IID kIID_StateChangedEventHandler = {
    0x81336594, 0x7ede, 0x4ba9, {0xbf, 0x71, 0xac, 0xf0, 0xa9, 0x5b, 0x58, 0xdd}};

// The environment factory that the runtime's client library exports.
using CreateEnvironmentInternal = HRESULT(STDMETHODCALLTYPE*)(bool check_running_instance, int runtime_kind,
                                                              LPCWSTR user_data_folder, IUnknown* options,
                                                              ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*
                                                                  handler);
// This is the name the factory is exported under; its call shape is CreateEnvironmentInternal
// above. Export names are narrow strings, the form GetProcAddress takes. The options argument is
// the object that implements ICoreWebView2EnvironmentOptions, and the handler receives the
// environment.
inline constexpr const char* kCreateEnvironmentExport = "CreateWebViewEnvironmentWithOptionsInternal";

}  // namespace platform::win32::wv2

#pragma GCC diagnostic pop
