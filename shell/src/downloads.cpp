#include "downloads.h"

#include <variant>
#include <vector>

#include "notifications.h"
#include "window_hooks.h"

namespace velvaro {
namespace {

constexpr const char* kFallbackName = "download";

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Takes the name when it is free. A failure other than a taken name leaves the name to the web view,
// which then reports the download as failed if it cannot write there either.
std::optional<DownloadDestination> take_name(const std::filesystem::path& path) {
  switch (create_new_file(path)) {
    case NewFile::Created:
      return DownloadDestination{path, true};
    case NewFile::Failed:
      return DownloadDestination{path, false};
    case NewFile::Taken:
      break;
  }
  return std::nullopt;
}

// A name that joins to a file directly inside the folder.
bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

std::optional<std::string> windows_file_name(std::string_view path) {
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') path.remove_prefix(2);
  std::vector<std::string_view> components;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      const std::string_view part = path.substr(start, i - start);
      if (!part.empty() && part != ".") components.push_back(part);
      start = i + 1;
    }
  }
  if (components.empty() || components.back() == "..") return std::nullopt;
  return std::string(components.back());
}

std::string download_base_name(const platform::Url& url) {
  if (url.has_opaque_path() || !url.path().starts_with('/')) return kFallbackName;
  const auto segments = url.path_segments();
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    if (it->empty()) continue;
    auto name = windows_file_name(*it);
    if (name && plain_name(*name)) return *name;
    return kFallbackName;
  }
  return kFallbackName;
}

DownloadDestination choose_download_destination(const std::filesystem::path& folder, const std::string& base_name) {
  const std::filesystem::path plain = folder / base_name;
  if (auto taken = take_name(plain)) return *taken;

  const std::size_t dot = base_name.rfind('.');
  const bool split = dot != std::string::npos && dot != 0;
  for (int n = 1; n <= 999; ++n) {
    const std::string number = std::to_string(n);
    const std::string candidate = split ? base_name.substr(0, dot) + " (" + number + ")." + base_name.substr(dot + 1)
                                        : base_name + " (" + number + ")";
    if (auto taken = take_name(folder / candidate)) return *taken;
  }
  // Every number taken: the plain name, which the runtime never overwrites, so the download fails.
  return DownloadDestination{plain, false};
}

bool handle_download(const platform::App& app, platform::DownloadEvent& event) {
  if (auto* requested = std::get_if<platform::DownloadRequested>(&event)) {
    const std::string name = download_base_name(requested->url);
    auto folder = app.path().download_dir();
    auto destination = choose_download_destination(folder ? *folder : app.path().temp_dir(), name);
    requested->destination = std::move(destination.path);
    requested->destination_created = destination.created;
    return true;
  }
  const auto& finished = std::get<platform::DownloadFinished>(event);
  if (finished.success) {
    show_notification(app, "Download abgeschlossen", std::string("Die Datei liegt in deinem Downloads-Ordner."));
  } else {
    show_notification(app, "Download fehlgeschlagen", std::string("Die Datei konnte nicht gespeichert werden."));
  }
  return true;
}

}  // namespace velvaro
