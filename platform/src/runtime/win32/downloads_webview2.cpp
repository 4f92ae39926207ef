// Downloads: the window's download hook chooses the destination (the web view proposes a name in the
// Downloads folder), an existing file is never overwritten, and the end is reported once.
#include <windows.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "download_destination.h"
#include "guard_win32.h"
#include "known_folders_windows.h"
#include "platform/url.h"
#include "web_view_webview2.h"

namespace platform::win32 {

namespace {

std::filesystem::path downloads_folder() {
  auto folder = detail::known_folder(FOLDERID_Downloads);
  return folder ? *folder : std::filesystem::temp_directory_path();
}

struct DownloadWatch {
  WindowHost* host;
  std::string label;
  DownloadHook hook;
  Url url;
  std::optional<std::filesystem::path> path;
  std::optional<detail::DownloadDestination> destination;
  bool reported = false;
};

bool call_hook(DownloadWatch& w, DownloadEvent& event) {
  if (!w.hook) return true;
  auto window = w.host->window_handle(w.label);
  if (!window) return true;
  return w.hook(*window, event);
}

void report_end(DownloadWatch& w, bool success) {
  if (w.reported) return;
  w.reported = true;
  if (!success && w.destination) detail::discard_download_placeholder(*w.destination);
  DownloadEvent event = DownloadFinished{w.url, success ? w.path : std::nullopt, success};
  (void)call_hook(w, event);
}

}  // namespace

void follow_download(WindowHost& host, const std::string& label, const DownloadHook& hook,
                     wv2::ICoreWebView2DownloadStartingEventArgs* args) {
  ComPtr<wv2::ICoreWebView2DownloadOperation> operation;
  if (FAILED(args->get_DownloadOperation(operation.put())) || !operation) {
    args->put_Cancel(TRUE);
    return;
  }
  CoString uri;
  operation->get_Uri(uri.put());
  auto url = Url::parse(narrow(uri.get()));
  if (!url) {
    args->put_Cancel(TRUE);
    return;
  }
  CoString proposed;
  args->get_ResultFilePath(proposed.put());
  auto watch =
      std::make_shared<DownloadWatch>(DownloadWatch{&host, label, hook, *url, std::nullopt, std::nullopt});

  const std::filesystem::path folder = downloads_folder();
  DownloadEvent event =
      DownloadRequested{*url, detail::proposed_download_path(folder, proposed.get() ? proposed.get() : L"")};
  if (!call_hook(*watch, event)) {
    args->put_Cancel(TRUE);
    return;
  }
  watch->destination = detail::resolve_download_destination(std::get<DownloadRequested>(event), folder);
  if (!watch->destination) {
    // Something is there already: it stays, and the download ends as failed.
    args->put_Cancel(TRUE);
    report_end(*watch, false);
    return;
  }
  watch->path = watch->destination->path;
  if (FAILED(args->put_ResultFilePath(watch->path->c_str()))) {
    args->put_Cancel(TRUE);
    report_end(*watch, false);
    return;
  }
  args->put_Handled(TRUE);  // no download bubble of the web view's own

  wv2::EventToken token{};
  operation->add_StateChanged(
      make_callback<wv2::ICoreWebView2StateChangedEventHandler, wv2::ICoreWebView2DownloadOperation*, IUnknown*>(
          wv2::kIID_StateChangedEventHandler,
          [watch](wv2::ICoreWebView2DownloadOperation* op, IUnknown*) {
            wv2::DownloadState state = wv2::kDownloadInProgress;
            if (op) op->get_State(&state);
            guarded("download state", [&] {
              if (state == wv2::kDownloadCompleted) report_end(*watch, true);
              if (state == wv2::kDownloadInterrupted) report_end(*watch, false);
            });
            return S_OK;
          })
          .get(),
      &token);
}

}  // namespace platform::win32
