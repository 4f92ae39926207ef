// Whole-file replacement that a crash cannot leave half-written: a temporary file beside the target,
// flushed to disk, then renamed over it (atomic_file_linux.cpp, atomic_file_windows.cpp).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "platform/error.h"

namespace platform::services {

// `mode`: the file's permission bits on Linux; Windows files take their folder's access.
Status write_file_atomically(const std::filesystem::path& target, std::string_view content, mode_t mode = 0644);

// The whole file, or an error (also when it is larger than `max_bytes`).
Result<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace platform::services
