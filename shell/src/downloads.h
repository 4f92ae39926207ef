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

// `folder` / base name when nothing of that name exists, else the first free "stem (n).ext" or
// "name (n)" for n = 1..999; when all are taken, `folder` / base name again.
std::filesystem::path choose_download_destination(const std::filesystem::path& folder, const std::string& base_name);

}  // namespace velvaro
