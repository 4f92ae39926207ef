#include "web_view_webview2.h"

#include <cstdio>
#include <utility>

#include "document_scripts_webview2.h"
#include "guard_win32.h"
#include "page_message.h"
#include "platform/local_origin.h"
#include "platform/url.h"

namespace platform::win32 {

namespace {

template <typename Args, typename Fn>
ComPtr<wv2::WebViewEventHandler<Args>> event_handler(const IID& iid, Fn fn) {
  return make_callback<wv2::WebViewEventHandler<Args>, wv2::ICoreWebView2*, Args*>(
      iid, [fn = std::move(fn)](wv2::ICoreWebView2*, Args* args) {
        if (args) guarded("web view event", [&] { fn(args); });
        return S_OK;
      });
}

ComPtr<wv2::ICoreWebView2ExecuteScriptCompletedHandler> ignore_script_result() {
  return make_callback<wv2::ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(
      wv2::kIID_ExecuteScriptCompletedHandler, [](HRESULT, LPCWSTR) { return S_OK; });
}

}  // namespace

PageView::PageView(WindowHost& host, HWND parent, const WindowOptions& options, std::string start_uri)
    : host_(host),
      parent_(parent),
      label_(options.label),
      token_(detail::new_bridge_token()),
      start_uri_(std::move(start_uri)),
      scripts_(document_scripts(token_, label_, host.page_scripts(), options.initialization_script)),
      on_navigation_(options.on_navigation),
      on_new_window_(options.on_new_window),
      on_download_(options.on_download),
      self_(std::make_shared<PageView*>(this)) {
  GetClientRect(parent_, &bounds_);
  std::weak_ptr<PageView*> weak = self_;
  host_.with_environment([weak](wv2::ICoreWebView2Environment* environment) {
    if (auto self = weak.lock(); self && environment) (*self)->attach(environment);
  });
}

PageView::~PageView() {
  self_.reset();
  if (controller_) controller_->Close();
}

void PageView::attach(wv2::ICoreWebView2Environment* environment) {
  environment_ = ComPtr<wv2::ICoreWebView2Environment>::retain(environment);
  std::weak_ptr<PageView*> weak = self_;
  auto done = make_callback<wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                            wv2::ICoreWebView2Controller*>(
      wv2::kIID_ControllerCompletedHandler, [weak](HRESULT hr, wv2::ICoreWebView2Controller* controller) {
        auto self = weak.lock();
        if (!self) {
          if (controller) controller->Close();
          return S_OK;
        }
        if (FAILED(hr) || !controller) {
          std::fprintf(stderr, "web view of window %s could not be created (error 0x%08lx)\n",
                       (*self)->label_.c_str(), static_cast<unsigned long>(hr));
          return S_OK;
        }
        guarded("web view created",
                [&] { (*self)->controller_ready(ComPtr<wv2::ICoreWebView2Controller>::retain(controller)); });
        return S_OK;
      });
  HRESULT hr = environment_->CreateCoreWebView2Controller(parent_, done.get());
  if (FAILED(hr))
    std::fprintf(stderr, "web view of window %s could not be created (error 0x%08lx)\n", label_.c_str(),
                 static_cast<unsigned long>(hr));
}

void PageView::controller_ready(ComPtr<wv2::ICoreWebView2Controller> controller) {
  controller_ = std::move(controller);
  ComPtr<wv2::ICoreWebView2> view;
  if (FAILED(controller_->get_CoreWebView2(view.put())) || !view) return;
  view_ = view;

  ComPtr<wv2::ICoreWebView2Settings> settings;
  if (SUCCEEDED(view_->get_Settings(settings.put())) && settings) {
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
  }
  add_handlers();
  for (const std::string& script : scripts_) {
    auto added = make_callback<wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT,
                               LPCWSTR>(wv2::kIID_AddScriptCompletedHandler, [](HRESULT, LPCWSTR) { return S_OK; });
    view_->AddScriptToExecuteOnDocumentCreated(widen(script).c_str(), added.get());
  }

  controller_->put_Bounds(bounds_);
  controller_->put_ZoomFactor(zoom_);
  controller_->put_IsVisible(TRUE);
  view_->Navigate(widen(start_uri_).c_str());
  for (const std::string& script : std::exchange(pending_scripts_, {})) eval(script);
}

void PageView::add_handlers() {
  wv2::EventToken token{};
  PageView* self = this;
  std::weak_ptr<PageView*> weak = self_;
  auto alive = [weak] { return !weak.expired(); };

  // Only the top-level document's navigations come here; frames have an event of their own.
  view_->add_NavigationStarting(
      event_handler<wv2::ICoreWebView2NavigationStartingEventArgs>(
          wv2::kIID_NavigationStartingEventHandler,
          [self, alive](wv2::ICoreWebView2NavigationStartingEventArgs* args) {
            if (!alive() || !self->on_navigation_) return;
            CoString uri;
            if (FAILED(args->get_Uri(uri.put()))) return;
            auto url = Url::parse(narrow(uri.get()));
            if (!url || !self->on_navigation_(*url)) args->put_Cancel(TRUE);
          })
          .get(),
      &token);

  // The top-level document's new content starts coming (not for navigations within the document).
  view_->add_ContentLoading(event_handler<wv2::ICoreWebView2ContentLoadingEventArgs>(
                                wv2::kIID_ContentLoadingEventHandler,
                                [self, alive](wv2::ICoreWebView2ContentLoadingEventArgs*) {
                                  if (alive()) self->document_changed();
                                })
                                .get(),
                            &token);

  // Never a second window: the request counts as handled, and the hook only hears of it.
  view_->add_NewWindowRequested(
      event_handler<wv2::ICoreWebView2NewWindowRequestedEventArgs>(
          wv2::kIID_NewWindowRequestedEventHandler,
          [self, alive](wv2::ICoreWebView2NewWindowRequestedEventArgs* args) {
            args->put_Handled(TRUE);
            if (!alive() || !self->on_new_window_) return;
            CoString uri;
            if (FAILED(args->get_Uri(uri.put()))) return;
            if (auto url = Url::parse(narrow(uri.get()))) self->on_new_window_(*url);
          })
          .get(),
      &token);

  view_->add_WebMessageReceived(event_handler<wv2::ICoreWebView2WebMessageReceivedEventArgs>(
                                    wv2::kIID_WebMessageReceivedEventHandler,
                                    [self, alive](wv2::ICoreWebView2WebMessageReceivedEventArgs* args) {
                                      if (alive()) self->handle_message(args);
                                    })
                                    .get(),
                                &token);

  std::wstring filter = widen(std::string(kLocalScheme) + "://" + std::string(kLocalHost) + "/*");
  view_->AddWebResourceRequestedFilter(filter.c_str(), wv2::kResourceContextAll);
  view_->add_WebResourceRequested(event_handler<wv2::ICoreWebView2WebResourceRequestedEventArgs>(
                                      wv2::kIID_WebResourceRequestedEventHandler,
                                      [self, alive](wv2::ICoreWebView2WebResourceRequestedEventArgs* args) {
                                        if (alive()) self->handle_resource(args);
                                      })
                                      .get(),
                                  &token);

  view_->add_ProcessFailed(event_handler<wv2::ICoreWebView2ProcessFailedEventArgs>(
                               wv2::kIID_ProcessFailedEventHandler,
                               [self, alive](wv2::ICoreWebView2ProcessFailedEventArgs* args) {
                                 if (alive()) self->handle_process_failed(args);
                               })
                               .get(),
                           &token);

  ComPtr<wv2::ICoreWebView2_4> view4;
  if (SUCCEEDED(view_->QueryInterface(wv2::kIID_ICoreWebView2_4, reinterpret_cast<void**>(view4.put()))) && view4) {
    view4->add_DownloadStarting(
        event_handler<wv2::ICoreWebView2DownloadStartingEventArgs>(
            wv2::kIID_DownloadStartingEventHandler,
            [self, alive](wv2::ICoreWebView2DownloadStartingEventArgs* args) {
              if (!alive()) {
                args->put_Cancel(TRUE);
                return;
              }
              follow_download(self->host_, self->label_, self->on_download_, args);
            })
            .get(),
        &token);
  }
}

void PageView::handle_resource(wv2::ICoreWebView2WebResourceRequestedEventArgs* args) {
  serve_local_request(host_, environment_.get(), args);
}

void PageView::document_changed() {
  if (detail::RuntimeEvents* events = host_.events()) events->on_document_changed(label_);
}

void PageView::handle_process_failed(wv2::ICoreWebView2ProcessFailedEventArgs* args) {
  wv2::ProcessFailedKind kind = wv2::kRenderProcessExited;
  if (FAILED(args->get_ProcessFailedKind(&kind))) return;
  // Only the browser's and the top-level document's render process take the document with them, or
  // leave it hung. A frame's own process and the helper processes (GPU, utility and the like, which
  // the web view starts again by itself) leave the page as it is.
  if (kind != wv2::kBrowserProcessExited && kind != wv2::kRenderProcessExited &&
      kind != wv2::kRenderProcessUnresponsive)
    return;
  std::fprintf(stderr, "the web process of window %s ended (kind %d): loading the start page again\n",
               label_.c_str(), static_cast<int>(kind));
  document_changed();
  if (kind == wv2::kBrowserProcessExited) {
    // The whole browser is gone: a new controller, from a new environment.
    if (controller_) controller_->Close();
    controller_.reset();
    view_.reset();
    std::weak_ptr<PageView*> weak = self_;
    host_.post([weak] {
      if (auto self = weak.lock()) {
        (*self)->host_.environment_lost();
        (*self)->host_.with_environment([weak](wv2::ICoreWebView2Environment* environment) {
          if (auto again = weak.lock(); again && environment) (*again)->attach(environment);
        });
      }
    });
    return;
  }
  recover();
}

void PageView::recover() {
  if (!view_) return;
  // Ending again soon after each reload: longer and longer pauses, so that a page that kills its
  // process cannot keep the CPU busy.
  auto pause = crash_backoff_.next(detail::CrashBackoff::Clock::now());
  if (pause.count() == 0)
    load_start_page();
  else
    SetTimer(parent_, kRecoveryTimer, static_cast<UINT>(pause.count()), nullptr);
}

void PageView::load_start_page() {
  if (view_) view_->Navigate(widen(start_uri_).c_str());
}

void PageView::resize(const RECT& bounds) {
  bounds_ = bounds;
  if (controller_) controller_->put_Bounds(bounds);
}

void PageView::eval(const std::string& script) {
  if (!view_) {
    pending_scripts_.push_back(script);
    return;
  }
  view_->ExecuteScript(widen(script).c_str(), ignore_script_result().get());
}

void PageView::set_zoom(double factor) {
  zoom_ = factor;
  if (controller_) controller_->put_ZoomFactor(factor);
}

void PageView::focus() {
  if (controller_) controller_->MoveFocus(0);
}

}  // namespace platform::win32
