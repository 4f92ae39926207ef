#include "window_hooks.h"

#include "platform/fatal.h"
#include "platform/local_origin.h"
#include "platform/services/opener.h"

namespace velvaro {
namespace {

// Hands a URL to the system's handler; its outcome does not matter.
void open_externally(const platform::App& app, const std::string& url) {
  auto* opener = app.service<platform::Opener>();
  if (opener == nullptr) platform::fatal("the opener service is not registered");
  (void)opener->open_url(url);
}

}  // namespace

bool navigation_filter(const platform::App& app, const std::string& server_origin, const platform::Url& url) {
  if (platform::is_local_page(url)) return true;
  const std::string scheme = url.scheme();
  if (url.origin().serialize() == server_origin) return true;
  if (scheme == "about") return true;
  if (scheme == "blob" || scheme == "data") return true;
  if (scheme == "http" || scheme == "https" || scheme == "mailto") open_externally(app, url.href());
  return false;
}

void new_window_filter(const platform::App& app, const platform::Url& url) {
  const std::string& text = url.href();
  if (text.starts_with("http://") || text.starts_with("https://") || text.starts_with("mailto:")) {
    open_externally(app, text);
  }
}

bool download_hook(const platform::App& app, const platform::Window& /*window*/, platform::DownloadEvent& event) {
  return handle_download(app, event);
}

}  // namespace velvaro
