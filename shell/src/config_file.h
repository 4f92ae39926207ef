// Reading config.json off the disk: only a regular file of bounded size is read, so that a pipe, a
// device or a huge file named config.json can neither block start-up nor exhaust memory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace velvaro {

// A larger config.json is unusable, like an unreadable one.
inline constexpr std::size_t kConfigFileMaxBytes = std::size_t{1} << 20;

// The whole content of `path`; none when it is missing, not a regular file (after following links),
// larger than kConfigFileMaxBytes or cannot be read. Never blocks on what is behind the name.
std::optional<std::string> read_config_file(const std::filesystem::path& path);

}  // namespace velvaro
