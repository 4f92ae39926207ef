// Downloads: the window's download hook chooses the destination (the web view proposes one in the
// Downloads folder), an existing file is never overwritten, and the end is reported once.
#include <filesystem>
#include <optional>
#include <string>

#include "callback_guard_gtk.h"
#include "download_destination.h"
#include "platform/url.h"
#include "web_context_webkitgtk.h"
#include "web_view_webkitgtk.h"

namespace platform::gtk {

namespace {

struct DownloadWatch {
  WindowHost* host;
  std::string label;
  DownloadHook hook;
  std::optional<Url> url;
  std::optional<std::filesystem::path> path;
  std::optional<detail::DownloadDestination> destination;
  bool failed = false;
  bool report = true;  // false once the download was refused before it began
};

std::filesystem::path downloads_folder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return dir ? std::filesystem::path(dir) : std::filesystem::path(g_get_tmp_dir());
}

void call_hook(DownloadWatch& w, DownloadEvent& event, bool& answer) {
  answer = true;
  if (!w.hook) return;
  auto window = w.host->window_handle(w.label);
  if (!window) return;
  answer = w.hook(*window, event);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* w = static_cast<DownloadWatch*>(data);
  return guarded("download destination", gboolean{TRUE}, [&]() -> gboolean {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    w->url = Url::parse(uri ? uri : "");
    if (!w->url) {
      w->report = false;
      webkit_download_cancel(download);
      return TRUE;
    }
    const std::filesystem::path folder = downloads_folder();
    DownloadEvent event =
        DownloadRequested{*w->url, detail::proposed_download_path(folder, suggested ? suggested : "")};
    bool go = true;
    call_hook(*w, event, go);
    if (!go) {
      w->report = false;
      webkit_download_cancel(download);
      return TRUE;
    }
    w->destination = detail::resolve_download_destination(std::get<DownloadRequested>(event), folder);
    if (!w->destination) {
      // Something is there already: it stays, and the download ends as failed.
      w->failed = true;
      webkit_download_cancel(download);
      return TRUE;
    }
    w->path = w->destination->path;
    if (w->destination->placeholder) webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, w->path->c_str());
    return TRUE;
  });
}

void on_created_destination(WebKitDownload*, gchar* destination, gpointer data) {
  auto* w = static_cast<DownloadWatch*>(data);
  if (!destination) return;
  GCharPtr path(g_str_has_prefix(destination, "file://") ? g_filename_from_uri(destination, nullptr, nullptr)
                                                         : g_strdup(destination));
  if (path) w->path = std::filesystem::path(path.get());
}

void on_failed(WebKitDownload*, GError*, gpointer data) { static_cast<DownloadWatch*>(data)->failed = true; }

void on_finished(WebKitDownload*, gpointer data) {
  auto* w = static_cast<DownloadWatch*>(data);
  guarded("download finished", [&] {
    if (w->failed && w->destination) detail::discard_download_placeholder(*w->destination);
    if (!w->report || !w->url) return;
    w->report = false;
    DownloadEvent event = DownloadFinished{*w->url, w->failed ? std::nullopt : w->path, !w->failed};
    bool ignored = true;
    call_hook(*w, event, ignored);
  });
}

}  // namespace

void follow_download(WindowHost& host, PageView& view, WebKitDownload* download) {
  auto* watch =
      new DownloadWatch{&host, view.label(), view.download_hook(), std::nullopt, std::nullopt, std::nullopt};
  g_object_set_data_full(G_OBJECT(download), "velvaro-download-watch", watch,
                         [](gpointer p) { delete static_cast<DownloadWatch*>(p); });
  webkit_download_set_allow_overwrite(download, FALSE);
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), watch);
  g_signal_connect(download, "created-destination", G_CALLBACK(on_created_destination), watch);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), watch);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), watch);
}

}  // namespace platform::gtk
