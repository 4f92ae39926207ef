// The few Windows Runtime interfaces a toast needs, declared here from their published
// definitions (Windows.UI.Notifications, Windows.Data.Xml.Dom): only the methods up to the last
// one used, in their vtable order after IInspectable's.
#include "toast_winrt_windows.h"

#include <windows.h>
// These need windows.h before them.
#include <hstring.h>
#include <inspectable.h>

namespace platform::services {
namespace {

// COM interfaces have no destructor in their vtable: objects go through Release().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Windows.UI.Notifications.NotificationSetting
enum class NotificationSetting : int {
  Enabled = 0,
  DisabledForApplication = 1,
  DisabledForUser = 2,
  DisabledByGroupPolicy = 3,
  DisabledByManifest = 4,
};

// Windows.Data.Xml.Dom.IXmlDocumentIO {6CD0E74E-EE65-4489-9EBF-CA43E87BA637}
struct IXmlDocumentIO : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) = 0;
};
constexpr GUID kIidXmlDocumentIO = {
    0x6CD0E74E, 0xEE65, 0x4489, {0x9E, 0xBF, 0xCA, 0x43, 0xE8, 0x7B, 0xA6, 0x37}};
// Windows.Data.Xml.Dom.IXmlDocument {F7F3A506-1E87-42D6-BCFB-B8C809FA5494}: only passed on.
constexpr GUID kIidXmlDocument = {
    0xF7F3A506, 0x1E87, 0x42D6, {0xBC, 0xFB, 0xB8, 0xC8, 0x09, 0xFA, 0x54, 0x94}};

// Windows.UI.Notifications.IToastNotificationFactory {04124B20-82C6-4229-B109-FD9ED4662B53}
struct IToastNotificationFactory : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(IInspectable* content,
                                                            IInspectable** notification) = 0;
};
constexpr GUID kIidToastNotificationFactory = {
    0x04124B20, 0x82C6, 0x4229, {0xB1, 0x09, 0xFD, 0x9E, 0xD4, 0x66, 0x2B, 0x53}};

// Windows.UI.Notifications.IToastNotifier {75927B93-03F3-41EC-91D3-6E5BAC1B38E7}
struct IToastNotifier : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE Show(IInspectable* notification) = 0;
  virtual HRESULT STDMETHODCALLTYPE Hide(IInspectable* notification) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Setting(NotificationSetting* value) = 0;
};

// Windows.UI.Notifications.IToastNotificationManagerStatics {50AC103F-D235-4598-BBEF-98FE4D1A3AD4}
struct IToastNotificationManagerStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifier(IToastNotifier** notifier) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING app_id, IToastNotifier** notifier) = 0;
};
constexpr GUID kIidToastNotificationManagerStatics = {
    0x50AC103F, 0xD235, 0x4598, {0xBB, 0xEF, 0x98, 0xFE, 0x4D, 0x1A, 0x3A, 0xD4}};

#pragma GCC diagnostic pop

// combase.dll's entry points, looked up once.
struct Combase {
  using RoInitializeFn = HRESULT(WINAPI*)(int);
  using RoUninitializeFn = void(WINAPI*)();
  using RoGetActivationFactoryFn = HRESULT(WINAPI*)(HSTRING, REFIID, void**);
  using RoActivateInstanceFn = HRESULT(WINAPI*)(HSTRING, IInspectable**);
  using WindowsCreateStringFn = HRESULT(WINAPI*)(const wchar_t*, UINT32, HSTRING*);
  using WindowsDeleteStringFn = HRESULT(WINAPI*)(HSTRING);

  Combase() {
    HMODULE module = LoadLibraryExW(L"combase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return;
    load(module, "RoInitialize", ro_initialize);
    load(module, "RoUninitialize", ro_uninitialize);
    load(module, "RoGetActivationFactory", get_activation_factory);
    load(module, "RoActivateInstance", activate_instance);
    load(module, "WindowsCreateString", create_string);
    load(module, "WindowsDeleteString", delete_string);
  }
  bool ready() const {
    return ro_initialize && ro_uninitialize && get_activation_factory && activate_instance && create_string &&
           delete_string;
  }
  template <class Fn>
  static void load(HMODULE module, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }

  RoInitializeFn ro_initialize = nullptr;
  RoUninitializeFn ro_uninitialize = nullptr;
  RoGetActivationFactoryFn get_activation_factory = nullptr;
  RoActivateInstanceFn activate_instance = nullptr;
  WindowsCreateStringFn create_string = nullptr;
  WindowsDeleteStringFn delete_string = nullptr;
};

const Combase& combase() {
  static const Combase instance;
  return instance;
}

class HString {
 public:
  HString(const Combase& api, const std::wstring& text) : api_(api) {
    if (FAILED(api.create_string(text.c_str(), static_cast<UINT32>(text.size()), &value_))) value_ = nullptr;
  }
  ~HString() {
    if (value_) api_.delete_string(value_);
  }
  HString(const HString&) = delete;
  HString& operator=(const HString&) = delete;
  HSTRING get() const { return value_; }
  bool ok() const { return value_ != nullptr; }

 private:
  const Combase& api_;
  HSTRING value_ = nullptr;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  ~Ref() {
    if (p_) p_->Release();
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* get() const { return p_; }
  T** out() { return &p_; }
  void** out_void() { return reinterpret_cast<void**>(&p_); }
  T* operator->() const { return p_; }

 private:
  T* p_ = nullptr;
};

template <class T>
HRESULT factory(const Combase& api, const wchar_t* class_name, const GUID& iid, Ref<T>& out) {
  HString name(api, class_name);
  if (!name.ok()) return E_OUTOFMEMORY;
  return api.get_activation_factory(name.get(), iid, out.out_void());
}

ToastOutcome show_in_apartment(const Combase& api, const std::wstring& app_id, const std::wstring& xml) {
  Ref<IToastNotificationManagerStatics> manager;
  if (FAILED(factory(api, L"Windows.UI.Notifications.ToastNotificationManager",
                     kIidToastNotificationManagerStatics, manager)))
    return ToastOutcome::Unavailable;
  HString id(api, app_id);
  Ref<IToastNotifier> notifier;
  if (!id.ok() || FAILED(manager->CreateToastNotifierWithId(id.get(), notifier.out())) || !notifier.get())
    return ToastOutcome::Unavailable;
  NotificationSetting setting = NotificationSetting::Enabled;
  if (SUCCEEDED(notifier->get_Setting(&setting)) && setting != NotificationSetting::Enabled)
    // The user's or the administrator's choice holds; only a missing identity counts as no toasts.
    return setting == NotificationSetting::DisabledByManifest ? ToastOutcome::Unavailable
                                                              : ToastOutcome::Declined;

  HString document_class(api, L"Windows.Data.Xml.Dom.XmlDocument");
  Ref<IInspectable> document;
  if (!document_class.ok() || FAILED(api.activate_instance(document_class.get(), document.out())))
    return ToastOutcome::Unavailable;
  Ref<IXmlDocumentIO> loader;
  HString markup(api, xml);
  if (FAILED(document->QueryInterface(kIidXmlDocumentIO, loader.out_void())) || !markup.ok() ||
      FAILED(loader->LoadXml(markup.get())))
    return ToastOutcome::Unavailable;
  Ref<IInspectable> content;
  if (FAILED(document->QueryInterface(kIidXmlDocument, content.out_void()))) return ToastOutcome::Unavailable;

  Ref<IToastNotificationFactory> toasts;
  Ref<IInspectable> toast;
  if (FAILED(factory(api, L"Windows.UI.Notifications.ToastNotification", kIidToastNotificationFactory,
                     toasts)) ||
      FAILED(toasts->CreateToastNotification(content.get(), toast.out())) || !toast.get())
    return ToastOutcome::Unavailable;
  return SUCCEEDED(notifier->Show(toast.get())) ? ToastOutcome::Shown : ToastOutcome::Unavailable;
}

}  // namespace

ToastOutcome show_toast(const std::wstring& app_id, const std::wstring& xml) {
  const Combase& api = combase();
  if (!api.ready()) return ToastOutcome::Unavailable;
  // A thread that is in an apartment already stays in it; otherwise it joins the multithreaded one
  // for this call.
  HRESULT joined = api.ro_initialize(1 /* RO_INIT_MULTITHREADED */);
  ToastOutcome outcome = show_in_apartment(api, app_id, xml);
  if (SUCCEEDED(joined)) api.ro_uninitialize();
  return outcome;
}

}  // namespace platform::services
