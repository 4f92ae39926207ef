// Where a download goes: its name from the URL, numbered when the name is taken.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/url.h"

namespace velvaro {

// The final component of `path` read as a Windows path ("\" and "/" separate; a leading drive "X:"
// is a prefix, not a name); none when there is no such component.
std::optional<std::string> windows_file_name(std::string_view path);

// The last non-empty path segment of the URL, as the URL carries it, reduced to its file-name part;
// "download" when there is none.
std::string download_base_name(const platform::Url& url);

struct DownloadDestination {
  std::filesystem::path path;
  bool created = false;  // `path` was created here, empty, for this download alone
};

// `folder` / base name when nothing of that name exists, else the first free "stem (n).ext" or
// "name (n)" for n = 1..999; when all are taken, `folder` / base name again (not created). A free
// name is taken by creating the file exclusively, so downloads that start together never share one.
DownloadDestination choose_download_destination(const std::filesystem::path& folder, const std::string& base_name);

// The operating system's part: creates `path` as a new empty file, unless anything of that name
// exists (a link too, even a dangling one).
enum class NewFile { Created, Taken, Failed };
NewFile create_new_file(const std::filesystem::path& path);

}  // namespace velvaro
