// Where a download is written, as both runtimes decide it around the window's download hook: the web
// view's proposal reduced to a file name in the Downloads folder, the hook's answer resolved into that
// folder, nothing ever overwritten except the empty file the hook created for this download, and that
// file removed again when the download fails.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/window.h"

namespace platform::detail {

// `folder` / the file-name part of what the web view or the server proposed; "download" when that
// has none. A proposal never chooses a folder of its own.
std::filesystem::path proposed_download_path(const std::filesystem::path& folder,
                                             const std::filesystem::path& proposed);

struct DownloadDestination {
  std::filesystem::path path;  // absolute
  bool placeholder = false;    // the hook's empty file: written over, and removed if the download fails
};

// The destination the hook left, a relative one taken inside `folder`. None when something is there
// already that is not the hook's empty placeholder (a link, a folder, a file with content): it stays
// as it is, and the download ends as failed.
std::optional<DownloadDestination> resolve_download_destination(const DownloadRequested& requested,
                                                                const std::filesystem::path& folder);

// After a failed download: removes the hook's placeholder while it is still an empty regular file.
void discard_download_placeholder(const DownloadDestination& destination);

}  // namespace platform::detail
