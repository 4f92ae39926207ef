#include "download_destination.h"

#include <system_error>

namespace platform::detail {

namespace {

bool empty_regular_file(const std::filesystem::path& path) {
  std::error_code ec;
  auto status = std::filesystem::symlink_status(path, ec);
  if (ec || status.type() != std::filesystem::file_type::regular) return false;
  auto size = std::filesystem::file_size(path, ec);
  return !ec && size == 0;
}

}  // namespace

std::filesystem::path proposed_download_path(const std::filesystem::path& folder,
                                             const std::filesystem::path& proposed) {
  std::filesystem::path name = proposed.filename();
  if (name.empty() || name == "." || name == "..") name = "download";
  return folder / name;
}

std::optional<DownloadDestination> resolve_download_destination(const DownloadRequested& requested,
                                                                const std::filesystem::path& folder) {
  DownloadDestination out{requested.destination, false};
  if (!out.path.is_absolute()) out.path = folder / out.path;
  std::error_code ec;
  auto type = std::filesystem::symlink_status(out.path, ec).type();
  if (type == std::filesystem::file_type::not_found) return out;
  // The hook's placeholder is the one thing ever written over, and only while it is still empty.
  if (requested.destination_created && empty_regular_file(out.path)) {
    out.placeholder = true;
    return out;
  }
  return std::nullopt;
}

void discard_download_placeholder(const DownloadDestination& destination) {
  if (!destination.placeholder || !empty_regular_file(destination.path)) return;
  std::error_code ec;
  std::filesystem::remove(destination.path, ec);
}

}  // namespace platform::detail
